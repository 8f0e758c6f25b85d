/*
 * Builds parse-tree nodes from the parts the grammar has already reduced, gives them source
 * locations, and makes checks beyond plain syntax: nesting limits, names bound twice in one
 * quantifier group, duplicate selectors and unsupported asm forms. Data flows bottom-up: a helper
 * takes finished children, links or wraps them and returns the result for the next reduction,
 * until DeliverItem hands a whole item to the driver. Failed checks are fatal, so nothing is
 * undone. The shared state is the driver's two hooks, the set of open quantifier bodies and the
 * last rejected node. A quantifier group must be built innermost name first, with is_body set for
 * that first step, and then closed with QuantGroupClose.
 */
#include "frontend/parser_actions.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "common/diag.h"
#include "common/memory.h"
#include "compiler/real_lit.h"
#include "frontend/literal.h"
#include "frontend/scanner.h"
#include "semantics/const_context.h"

namespace {

// The one placeholder takes the variable name, so this text is used as a format.
const char *const kRebindHint =
    "Quantified variable `%s' is already bound in this quantifier group. Use a different name, "
    "or start a nested quantified assertion after a comma if you intentionally want a fresh "
    "shadowing variable.\n";

// Bodies of the quantifier groups still being reduced. A group is built
// inside out, so its body exists before its names; the walk over a group's
// names stops at its registered body, which keeps a quantifier written after
// the comma (a new group) out of the comparison.
std::unordered_set<const ParsedAssertion *> &OpenGroupBodies() {
  static std::unordered_set<const ParsedAssertion *> bodies;
  return bodies;
}

// Compares addresses only; the text of the assertion plays no part.
bool IsGroupBody(const ParsedAssertion *a) { return OpenGroupBodies().count(a) != 0; }

// In `exists x y, exists x, P` the node for y is built first and the inner `exists x` is
// registered as its body. When the outer x is checked, the walk compares it with y and stops at
// that body, so the inner x counts as legal shadowing.
bool GroupBinds(const ParsedAssertion *group, const char *name) {
  for (const ParsedAssertion *n = group; n != nullptr && n->kind == PA_QUANT && !IsGroupBody(n);
       n = n->body) {
    if (n->name != nullptr && strcmp(n->name, name) == 0) return true;
  }
  return false;
}

[[noreturn]] void FatalRebind(const char *name, const TokenLocation &loc) {
  AddErrorHint(kRebindHint, name);
  FatalSyntaxErrorAt(CurrentFileName, loc.first_line, loc.first_column,
                     "Redefinition of quantified variable `%s'", name);
}

void CheckQuantifierRebind(const char *name, const ParsedAssertion *rest,
                           const TokenLocation &loc) {
  if (GroupBinds(rest, name)) FatalRebind(name, loc);
}

// Makes two comparisons: the names of the list with each other, and each name with the part of the
// group already built. Both report at the one location given for the list. A null rest skips the
// second comparison.
void CheckQuantifierGroupRebind(const PtrCell *names, const ParsedAssertion *rest,
                                const TokenLocation &after_list) {
  for (const PtrCell *a = names; a != nullptr; a = a->next) {
    const char *name = static_cast<const char *>(a->value);
    // Starting behind `a` tests each pair once; for the names x y x, the first x passes y and
    // fails on the second x.
    for (const PtrCell *b = a->next; b != nullptr; b = b->next) {
      if (strcmp(name, static_cast<const char *>(b->value)) == 0) FatalRebind(name, after_list);
    }
    if (rest != nullptr) CheckQuantifierRebind(name, rest, after_list);
  }
}

// Takes ownership of `spec`: each item receives its own copy, so items can be freed independently,
// and the original is freed at the end. A null list means no suffix was written and leaves the
// items as they are.
void SpreadSpecSelectors(ParsedAssertItem *items, StringList *spec, const char *duplicate) {
  if (spec == nullptr) return;
  for (ParsedAssertItem *item = items; item != nullptr; item = item->next) {
    // An item that already carries a selector conflicts with a suffix meant for all cases.
    if (item->spec_selectors != nullptr) FatalSyntaxError("%s", duplicate);
    item->spec_selectors = StringListCopy(spec);
  }
  StringListFree(spec);
}

CParserForInitHook for_init_hook = nullptr;
CParserEnvHook env_hook = nullptr;

}  // namespace

void CParserSetForInitHook(CParserForInitHook hook) { for_init_hook = hook; }

void CParserForInitHookReset() { for_init_hook = nullptr; }

void CParserSetEnvHook(CParserEnvHook hook) { env_hook = hook; }

void CParserEnvHookReset() { env_hook = nullptr; }

// The hook is asked on each call and its answer is not kept, so the check sees the environment the
// driver has at that moment.
void CParserCheckConstExpr(ParsedExpr **slot, void *user_data) {
  CheckInitializerExpr(slot, env_hook != nullptr ? env_hook(user_data) : nullptr);
}

// Hands the same record back so a grammar action can run the hook and store the value in one step.
ParsedForInit *ForInitDeclared(ParsedForInit *init, void *user_data) {
  if (for_init_hook != nullptr) for_init_hook(init, user_data);
  return init;
}

PartialProgram *SetItemRange(PartialProgram *item, const TokenLocation &loc) {
  PartialProgramSetRange(item, loc.first_line, loc.first_column, loc.last_line, loc.last_column);
  return item;
}

// The range is set first because the callback takes ownership and the item may be gone when it
// returns. With no callback the item is freed here. The null result lets the grammar overwrite its
// own pointer, so the parser does not keep one to an item it no longer owns.
PartialProgram *DeliverItem(PartialProgram *item, const TokenLocation &loc,
                            CParserCallback callback, void *user_data) {
  SetItemRange(item, loc);
  if (callback != nullptr) {
    callback(item, user_data);
  } else {
    PartialProgramFree(item);
  }
  return nullptr;
}

// A pointer equal to the scanner's raw text is the scanner's own storage, so the node gets a
// duplicate. Other pointers, null included, pass through unchanged.
char *TakeRawText(char *text) {
  if (text != nullptr && text == CScannerRawTextGet()) return xstrdup(text);
  return text;
}

// Consumes both strings: the first is grown in place or moved, the second is freed. Callers must
// go on with the returned pointer only.
char *JoinStringLiterals(char *first, char *second, const TokenLocation &second_loc) {
  const size_t first_length = strlen(first);
  const size_t second_length = strlen(second);
  // Equality is refused too, which keeps one byte for the terminator. The number in the message
  // has to stay in step with kLiteralBufferSize.
  if (first_length + second_length >= static_cast<size_t>(kLiteralBufferSize)) {
    FatalSyntaxErrorAt(CurrentFileName, second_loc.first_line, second_loc.first_column,
                       "compiler limit: String exceeds 65535 bytes in length");
  }
  char *joined = static_cast<char *>(xrealloc(first, first_length + second_length + 1));
  // The extra byte brings the terminator along. Joining "abc" and "de" allocates 6 bytes and
  // copies 3 to offset 3.
  memcpy(joined + first_length, second, second_length + 1);
  free(second);
  return joined;
}

ParsedDirective *IncludeDirective(char *path, int32_t angle, const TokenLocation &loc) {
  ParsedDirective *d = ParsedDirectiveInclude(path);
  d->include.angle = angle != 0;
  int32_t length = static_cast<int32_t>(strlen(path));
  int32_t column = loc.first_column;
  // Steps back over the path and one more character. For `#include "a.h"` with a location at
  // column 14, the closing quote, 14 - 3 - 1 gives 10, the opening quote. A path at least as long
  // as the column leaves the column alone, so it cannot go negative.
  if (length < column) column = column - length - 1;
  d->include.path_loc = SourceLocationNew(CurrentFileName, loc.first_line, column);
  return d;
}

PartialProgram *RawDirective(int32_t sub_kind, char *text) {
  return PartialProgramDirective(ParsedDirectiveRaw(sub_kind, TakeRawText(text)));
}

PartialProgram *WithSpecSelectors(PartialProgram *item, StringList *spec) {
  item->spec_selectors = spec;
  return item;
}

// Both lists are stored as passed, not copied, so the caller must not free them afterwards.
PartialProgram *WithSelectors(PartialProgram *item, CParserSelectors selectors) {
  item->spec_selectors = selectors.spec;
  item->branch_selectors = selectors.branch;
  return item;
}

// The specification selector is spread over the cases, whereas the branch selector stays with the
// assert as a whole.
PartialProgram *AssertWithSuffix(ParsedAssertItem *items, CParserSelectors selectors, char *mark) {
  SpreadSpecSelectors(items, selectors.spec, "Duplicate specification selector in assertion case");
  return PartialProgramAssert(items, selectors.branch, mark);
}

// Unlike an assert, an invariant gets both selectors copied into each of its cases; the originals
// are then freed.
PartialProgram *InvWithSuffix(PartialProgram *inv, CParserSelectors selectors) {
  SpreadSpecSelectors(inv->inv.items, selectors.spec,
                      "Duplicate specification selector in invariant case");
  if (selectors.branch != nullptr) {
    for (ParsedAssertItem *item = inv->inv.items; item != nullptr; item = item->next) {
      item->branch_selectors = StringListCopy(selectors.branch);
    }
    StringListFree(selectors.branch);
  }
  return inv;
}

// First half of a `which implies` item: the target fields are null until WhichImpliesTarget fills
// them in.
PartialProgram *WhichImpliesSource(ParsedAssertItem *item, const CParserSelectors *selectors) {
  if (!item->plain) FatalSyntaxError("Unexpected Assert before which implies");
  // The parts are taken out of the item before its list is freed below, so they survive in the new
  // node.
  ParsedAssertion *assertion = ParsedAssertItemTakeAssertion(item);
  StringList *by_names = ParsedAssertItemTakeByNames(item);
  PartialProgram *pp =
      PartialProgramWhichImplies(assertion, by_names, nullptr, nullptr,
                                 selectors != nullptr ? selectors->branch : nullptr, nullptr);
  if (selectors != nullptr) pp->spec_selectors = selectors->spec;
  ParsedAssertItemListFree(item);
  return pp;
}

PartialProgram *WhichImpliesTarget(PartialProgram *item, ParsedAssertion *target,
                                   StringList *target_by, const CParserSelectors *selectors) {
  item->which_implies.target = target;
  item->which_implies.target_by = target_by;
  if (selectors != nullptr) {
    item->which_implies.selectors_after = selectors->branch;
    if (selectors->spec != nullptr) {
      // Selectors can be written after the source and after the target. The item has separate
      // places for the two branch lists but a single one for the specification, so that may be
      // given on one side only.
      if (item->spec_selectors != nullptr) {
        FatalSyntaxError("Duplicate specification selector in which implies");
      }
      item->spec_selectors = selectors->spec;
    }
  }
  return item;
}

ParsedTypeSpec *LocatedSpec(ParsedTypeSpec *spec, const TokenLocation &loc) {
  ParsedTypeSpecSetLocation(spec, CurrentFileName, loc.first_line, loc.first_column);
  return spec;
}

ParsedTypeSpec *BasicSpec(int32_t code, const TokenLocation &loc) {
  return LocatedSpec(ParsedTypeSpecBasic(code), loc);
}

ParsedTypeSpec *BitIntSpec(int32_t code, const TokenValue &width, const char *message,
                           const TokenLocation &loc, const TokenLocation &width_loc) {
  // The sign is kept apart from the number, so without the first test a width of -128 would pass
  // as 128.
  if (width.negated || width.number != 128) {
    FatalSyntaxErrorAt(CurrentFileName, width_loc.first_line, width_loc.first_column, "%s",
                       message);
  }
  return BasicSpec(code, loc);
}

// Returns 1 for `update` and 0 for `split`. Both strings are consumed on success; on the error
// paths they are still needed for the message.
int32_t ParseFieldStrategyAnnotation(char *keyword, char *strategy, const TokenLocation &loc) {
  if (strcmp(keyword, "field_strategy") != 0) {
    FatalSyntaxErrorAt(CurrentFileName, loc.first_line, loc.first_column,
                       "Expected `field_strategy` annotation, got `%s`", keyword);
  }
  int32_t flag = 0;
  if (strcmp(strategy, "update") == 0) {
    flag = 1;
  } else if (strcmp(strategy, "split") != 0) {
    FatalSyntaxErrorAt(CurrentFileName, loc.first_line, loc.first_column,
                       "Unknown field strategy `%s`; expected `split` or `update`", strategy);
  }
  free(keyword);
  free(strategy);
  return flag;
}

ParsedDeclarator *IdentDeclarator(char *name, const TokenLocation &loc) {
  ParsedDeclarator *d = ParsedDeclaratorIdent(name);
  ParsedDeclaratorSetLocation(d, CurrentFileName, loc.first_line, loc.first_column);
  return d;
}

// Either list may be null. The walk to the tail makes appending linear in the length of the first
// list.
ParsedVarDeclList *VarDeclListAppend(ParsedVarDeclList *first, ParsedVarDeclList *second) {
  if (first == nullptr) return second;
  ParsedVarDeclList *tail = first;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = second;
  return first;
}

ParsedEnumerator *NewEnumerator(char *name, const TokenLocation &name_loc, int32_t has_value,
                                int32_t negative, uint64_t value, char *value_name,
                                const TokenLocation &value_loc, ParsedEnumerator *next) {
  ParsedEnumerator *e = ParsedEnumeratorNew(name, has_value, negative, value, value_name, next);
  ParsedEnumeratorSetLocation(e, CurrentFileName, name_loc.first_line, name_loc.first_column);
  // value_loc is read only when the value was written as a name; otherwise its content does not
  // matter.
  if (value_name != nullptr) {
    ParsedEnumeratorSetValueLocation(e, CurrentFileName, value_loc.first_line,
                                     value_loc.first_column);
  }
  return e;
}

namespace {

// A fatal error ends the process without releasing the parse: what is built
// so far stays reachable from the parser's stack, but the node just built
// over parts of that stack would be held by nothing once the raiser is
// called (an optimised build keeps it only in a register), and the leak check
// at exit would report it. It is kept here, beside the stack it points into.
const void *volatile RejectedNode = nullptr;

[[noreturn]] void FatalExprTooDeep(const ParsedExpr *e, const TokenLocation &loc) {
  RejectedNode = e;
  FatalSyntaxErrorAt(CurrentFileName, loc.first_line, loc.first_column,
                     "Expression nesting is deeper than the limit of %d levels", kParseMaxDepth);
}

}  // namespace

// The test uses kDeclaratorMaxDepth while the message quotes kDeclaratorMaxLevels, so a change of
// the limit has to keep both constants in step.
ParsedDeclarator *DeclNest(ParsedDeclarator *d, const TokenLocation &loc) {
  if (d->depth > kDeclaratorMaxDepth) {
    RejectedNode = d;
    FatalSyntaxErrorAt(CurrentFileName, loc.first_line, loc.first_column,
                       "Declarator nesting is deeper than the limit of %d levels",
                       kDeclaratorMaxLevels);
  }
  return d;
}

// Parentheses add no node, so they are counted in `layers`, and depth is raised to at least layers
// + 1. A declarator of depth 1 gets depth 2 from its first pair; one already at depth 5 stays
// there until the fifth pair makes it 6. Long runs of parentheses therefore still reach the limit.
ParsedDeclarator *DeclParen(ParsedDeclarator *d, const TokenLocation &open) {
  d->layers++;
  if (d->depth < d->layers + 1) d->depth = d->layers + 1;
  return DeclNest(d, open);
}

// The location is set before the depth test. A depth equal to the limit is accepted; the first one
// above it is fatal.
ParsedExpr *LocExpr(ParsedExpr *e, const TokenLocation &loc) {
  ParsedExprSetLocation(e, CurrentFileName, loc.first_line, loc.first_column);
  if (e->depth > kParseMaxDepth) FatalExprTooDeep(e, loc);
  return e;
}

// There is no node for parentheses, so the operand's own depth grows: `((x))` adds 2 to that of x.
// The operand keeps its location, and an error points at the opening parenthesis.
ParsedExpr *ParenExpr(ParsedExpr *e, const TokenLocation &open) {
  e->depth++;
  if (e->depth > kParseMaxDepth) FatalExprTooDeep(e, open);
  return e;
}

ParsedExpr *BinExpr(int32_t op, ParsedExpr *left, ParsedExpr *right, const TokenLocation &loc) {
  return LocExpr(ParsedExprBinary(op, left, right), loc);
}

ParsedExpr *IntLiteralExpr(const TokenValue &literal, const TokenLocation &loc) {
  ParsedExpr *e = LocExpr(ParsedExprIntLiteral(literal.number, literal.non_decimal,
                                               literal.long_count, literal.is_unsigned),
                          loc);
  // The literal node carries the number without its sign, so a negated 5 becomes a unary minus
  // over 5, with both nodes at the same place.
  return literal.negated ? LocExpr(ParsedExprUnary(PUO_NEG, e), loc) : e;
}

// The type is built from a copy of the name, so the string passed in is consumed here.
Atype *NamedAtype(char *name) {
  Atype *type = AtypeNewUnifVarCopyName(name, nullptr);
  free(name);
  return type;
}

// Gives up the caller's reference to the type. The release has to follow the construction, since
// the binder needs the type while it is being built.
ParsedBinder *BinderTyped(char *name, Atype *type, ParsedBinder *rest) {
  ParsedBinder *binder = ParsedBinderCons(name, type, rest);
  AtypeRelease(type);
  return binder;
}

// One type serves all the names, yet the caller's reference is released once, not once per name.
ParsedBinder *BindersTyped(PtrCell *names, Atype *type, ParsedBinder *rest) {
  ParsedBinder *binders = ParsedBindersFromNames(names, type, rest);
  AtypeRelease(type);
  return binders;
}

ParsedExternTerm *ExternTerms(PtrCell *names, ParsedTypeBinder *binders, Atype *type,
                              ParsedExternTerm *rest) {
  ParsedExternTerm *terms = ParsedExternTermsFromNames(names, binders, type, rest);
  AtypeRelease(type);
  return terms;
}

// Spans from the start of the opening token to the end of the closing one.
ParsedFuncSpec *SpecRange(ParsedFuncSpec *spec, const TokenLocation &open,
                          const TokenLocation &close) {
  spec->first_line = open.first_line;
  spec->first_column = open.first_column;
  spec->last_line = close.last_line;
  spec->last_column = close.last_column;
  return spec;
}

namespace {

// The node is optional because the quantifier helpers refuse a group before they have built
// anything to keep reachable.
[[noreturn]] void FatalAnnotationTooDeep(const ParsedAssertion *a = nullptr) {
  RejectedNode = a;
  FatalSyntaxError("Annotation nesting is deeper than the limit of %d levels", kParseMaxDepth);
}

}  // namespace

// Null is let through, so an action can pass an optional assertion without testing it.
ParsedAssertion *AssnNest(ParsedAssertion *a) {
  if (a != nullptr && a->depth > kParseMaxDepth) FatalAnnotationTooDeep(a);
  return a;
}

// Counts a pair of parentheses as one level on the operand itself, as ParenExpr does for
// expressions; the operand must not be null.
ParsedAssertion *AssnParen(ParsedAssertion *a) {
  a->depth++;
  return AssnNest(a);
}

ParsedAssertion *LocAssn(ParsedAssertion *a, const TokenLocation &loc) {
  ParsedAssertionSetLocation(a, CurrentFileName, loc.first_line, loc.first_column);
  return a;
}

// For a node that starts inside a token: with the token at column 10 and a delta of 2, the node is
// placed at column 12 of the same line.
ParsedAssertion *LocAssnAfter(ParsedAssertion *a, const TokenLocation &loc, int32_t delta) {
  ParsedAssertionSetLocation(a, CurrentFileName, loc.first_line, loc.first_column + delta);
  return a;
}

// The declarator without a name makes this a bare type, as needed where a type is written but
// nothing is declared.
ParsedTypeName *TypeNameOfIdent(char *name) {
  return ParsedTypeNameNew(ParsedTypeSpecTypedefName(name), ParsedDeclaratorIdent(nullptr));
}

// An fp32 or fp128 literal becomes the matching intrinsic applied to the real value, while fp64
// stays a bare literal and is thus the default. The text is read for both value and suffix before
// it is freed, and the location goes to the outermost node.
ParsedAssertion *FloatAssertion(char *text, const TokenLocation &loc) {
  ParsedAssertion *a = ParsedAssertionRealLiteral(RealLitFromFloatText(text));
  switch (FloatKindOfSuffix(text)) {
    case FP_KIND_FP32:
      a = ParsedAssertionApply(ParsedAssertionIntrinsicVar(PA_INTRINSIC_FP32, xstrdup("fp32")), a);
      break;
    case FP_KIND_FP128:
      a = ParsedAssertionApply(ParsedAssertionIntrinsicVar(PA_INTRINSIC_FP128, xstrdup("fp128")),
                               a);
      break;
    case FP_KIND_FP64:
      break;
  }
  free(text);
  return LocAssn(a, loc);
}

// Folds the sign into a bare real literal: 1.5 becomes -1.5, and -1.5 becomes 1.5. A literal
// wrapped in fp32 or fp128 is an application by then, so it gets an ordinary unary minus.
ParsedAssertion *NegateAssertion(ParsedAssertion *operand, const TokenLocation &minus) {
  if (operand->kind != PA_REAL_LIT) return ParsedAssertionUnary(PUO_NEG, operand);
  // This text belongs to the operand, which is why the operand is freed only after the new literal
  // exists.
  const char *text = operand->real_value->text;
  char *flipped = text[0] == '-' ? xstrdup(text + 1) : xformat("-%s", text);
  ParsedAssertion *a = LocAssn(ParsedAssertionRealLiteral(RealLitNew(flipped)), minus);
  free(flipped);
  ParsedAssertionFree(operand);
  return a;
}

ParsedAssertion *IntLiteralAssertion(const TokenValue &literal, const TokenLocation &loc) {
  ParsedAssertion *a = LocAssn(ParsedAssertionIntLiteral(literal.number), loc);
  return literal.negated ? LocAssn(ParsedAssertionUnary(PUO_NEG, a), loc) : a;
}

// A plus before a bare real literal is dropped, so the literal remains visible as one to a later
// NegateAssertion.
ParsedAssertion *PlusAssertion(ParsedAssertion *operand) {
  if (operand->kind == PA_REAL_LIT) return operand;
  return ParsedAssertionUnary(PUO_PLUS, operand);
}

ParsedAssertion *QuantName(int32_t quantifier, int32_t bracketed, char *name,
                           const TokenLocation &loc, ParsedAssertion *rest, bool is_body) {
  // Before the rebinding check, which walks the group built so far.
  if (rest != nullptr && rest->depth >= kParseMaxDepth) FatalAnnotationTooDeep();
  // For the innermost name, `rest` is the body and not yet registered; checking it would walk into
  // a quantifier after the comma and refuse legal shadowing.
  if (!is_body) CheckQuantifierRebind(name, rest, loc);
  ParsedAssertion *a =
      LocAssn(ParsedAssertionQuantifier(quantifier, bracketed, name, nullptr, nullptr, rest), loc);
  // Must happen before the next outer name is reduced, since that name's check relies on finding
  // this body.
  if (is_body) OpenGroupBodies().insert(rest);
  return a;
}

ParsedAssertion *QuantList(int32_t quantifier, int32_t bracketed, PtrCell *names,
                           ParsedTypeBinder *binders, Atype *type, const TokenLocation &after_list,
                           ParsedAssertion *rest, bool is_body) {
  // Before the rebinding check, which compares the names pairwise.
  int32_t depth = rest != nullptr ? rest->depth : 0;
  // Each name adds one level: a rest of depth 3 with three names reaches 6. Counting first refuses
  // an overlong list before the quadratic comparison starts.
  for (const PtrCell *n = names; n != nullptr; n = n->next) {
    if (++depth > kParseMaxDepth) FatalAnnotationTooDeep();
  }
  // Passing null for a body still compares the listed names with each other but keeps them from
  // being compared with names bound inside it.
  CheckQuantifierGroupRebind(names, is_body ? nullptr : rest, after_list);
  if (is_body) OpenGroupBodies().insert(rest);
  return ParsedAssertionQuantifierChain(quantifier, bracketed, names, binders, type, rest);
}

// Walks inward from the outermost name, removes the first registered body it meets and stops.
// Leaving the entry would be harmful: once that node is freed, a new one could get the same
// address and cut a later group's check short.
ParsedAssertion *QuantGroupClose(ParsedAssertion *group) {
  for (const ParsedAssertion *n = group; n != nullptr && n->kind == PA_QUANT; n = n->body) {
    if (OpenGroupBodies().erase(n->body) != 0) break;
  }
  return group;
}

// Returns the flags unchanged so the call can stand as the value of the action. If both refused
// qualifiers are present, goto is the one reported.
int32_t CheckAsmQualifiers(int32_t flags, const TokenLocation &asm_loc) {
  if (flags & ASM_QUAL_GOTO) {
    FatalSyntaxErrorAt(CurrentFileName, asm_loc.first_line, asm_loc.first_column,
                       "asm goto is not supported");
  }
  if (flags & ASM_QUAL_INLINE) {
    FatalSyntaxErrorAt(CurrentFileName, asm_loc.first_line, asm_loc.first_column,
                       "asm inline qualifier is not supported");
  }
  return flags;
}

// Takes the position of the operator, so the error points at the assignment and not at `sizeof`.
void FatalSizeofAssignment(const TokenLocation &op) {
  FatalSyntaxErrorAt(CurrentFileName, op.first_line, op.first_column,
                     "sizeof of an assignment (`sizeof(x = y)`) is not supported: assignment is "
                     "a statement of its own");
}

void FatalSizeofComma(const TokenLocation &comma) {
  FatalSyntaxErrorAt(CurrentFileName, comma.first_line, comma.first_column,
                     "sizeof of a comma expression (`sizeof(a, b)`) is not supported");
}

void FatalBasicAsm(const TokenLocation &asm_loc) {
  FatalSyntaxErrorAt(CurrentFileName, asm_loc.first_line, asm_loc.first_column,
                     "Basic asm is not supported; use extended asm with ':' sections");
}

// Fills in the operand sections only; CompleteAsmStmt adds template, qualifiers and location
// afterwards, and the statement is not ready for use before that.
ParsedAsmStmt *NewAsmStmt(ParsedAsmOperand *outputs, ParsedAsmOperand *inputs,
                          ParsedAsmClobber *clobbers) {
  ParsedAsmStmt *stmt = ParsedAsmStmtNew();
  stmt->outputs = outputs;
  stmt->inputs = inputs;
  stmt->clobbers = clobbers;
  return stmt;
}

ParsedAsmStmt *CompleteAsmStmt(ParsedAsmStmt *stmt, ParsedAsmTemplate *tmpl, int32_t flags,
                               const TokenLocation &asm_loc) {
  stmt->template_ = tmpl;
  stmt->qualifiers = flags;
  stmt->loc = SourceLocationNew(CurrentFileName, asm_loc.first_line, asm_loc.first_column);
  return stmt;
}

ParsedAsmOperand *LocatedAsmOperand(ParsedAsmOperand *operand, const TokenLocation &loc) {
  operand->loc = SourceLocationNew(CurrentFileName, loc.first_line, loc.first_column);
  return operand;
}

ParsedAsmClobber *LocatedAsmClobber(ParsedAsmClobber *clobber, const TokenLocation &loc) {
  clobber->loc = SourceLocationNew(CurrentFileName, loc.first_line, loc.first_column);
  return clobber;
}

// Moves the current location to the entry's name and does not put the old one back.
ParsedAsmOperandsEntry *NewAsmOperandsEntry(char *name, char *kind_word, ParsedTypeName *type,
                                            ParsedExpr *expr, char *direction,
                                            const TokenLocation &name_loc) {
  // The entry's checks report at its name.
  SetCurrentLocation(CurrentFileName, name_loc.first_line, name_loc.first_column);
  ParsedAsmOperandsEntry *entry = ParsedAsmOperandsEntryNew(name, kind_word, type, expr, direction);
  // Kept in the entry itself, because the current location set above changes again as parsing goes
  // on.
  entry->loc = SourceLocationNew(CurrentFileName, name_loc.first_line, name_loc.first_column);
  return entry;
}
