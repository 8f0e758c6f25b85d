/*
 * Chooses the names that printed assertions use, spells operators, and dumps the node addresses of
 * assertion trees. Naming has two phases: the Prepare functions walk a term or assertion and enter
 * a name in a PrintNameMap for each id that needs one, then PrintNameOfId looks the names up
 * through a context. Constant atypes, functions and extern, projection or separation-definition
 * symbols bypass the map in both phases, and the two sets of tests must agree, or printing ends in
 * a fatal error. The spelling tables are indexed by operator number and give null outside their
 * range. The dump functions print a node's address before descending into its children.
 */
#include "assertions/print_names.h"

#include <cctype>
#include <cstdlib>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/env.h"

namespace {

// Symbols that print under their own names and never enter a map.
bool IsOwnNamedVar(const LogicVar *var) {
  // Null gives false, so the result of a lookup can be passed without a check.
  return var != nullptr && (var->category == LOGIC_EXTERN || var->category == LOGIC_PROJ ||
                            var->category == LOGIC_SEPDEF);
}

// A null, empty or unprintable name such as "a.b" becomes "v", which keeps the output readable as
// identifiers.
const char *IdentifierOrV(const char *name) { return IsPrintIdentifier(name) ? name : "v"; }

// Returns a new string in both cases: base "x" gives "x_pre" for a variable with pre_state 1 and a
// copy of "x" otherwise, also when var is null.
char *WithPreSuffix(const char *base, const LogicVar *var) {
  return var != nullptr && var->pre_state == 1 ? xformat("%s_pre", base) : xstrdup(base);
}

// N is deduced from the array, so a table can grow without a separate length. The sign is tested
// before the cast, since a negative number would turn into a huge index. For a table of three, 2
// gives the last text and 3 gives null.
template <size_t N>
const char *Spelling(const char *const (&table)[N], int32_t op) {
  return op >= 0 && static_cast<size_t>(op) < N ? table[op] : nullptr;
}

}  // namespace

bool IsPrintIdentifier(const char *text) {
  if (text == nullptr || text[0] == '\0') return false;
  // The cast matters because isalpha and isalnum are undefined for negative char values other than
  // EOF. "_x1" passes; "1x" fails on its first character.
  if (text[0] != '_' && !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (const char *p = text + 1; *p != '\0'; ++p) {
    if (*p != '_' && !std::isalnum(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

// ---- Preparation --------------------------------------------------------------

void PreparePrintNameForId(int32_t id, PrintNameMap *map, SymbolEnv *env) {
  if (map == nullptr) return;
  const atype *decl = EnvFindAtypeById(id, env);
  const LogicVar *var = EnvFindLogicVarById(id, env);
  // Functions and constant atypes get no entry because PrintNameOfId prints them under their
  // declared names.
  if (EnvFindFuncInfoById(id, env) != nullptr) return;
  if (decl != nullptr && decl->is_const == 1) return;
  // The first name entered for an id stays. PrepareAssertionPrintNames relies on this when it
  // offers ids that its binders have already named.
  if (IsOwnNamedVar(var) || PrintNameMapFind(map, id) != nullptr) return;
  // An atype's name goes before a logic variable's, and an id that is neither gets "v".
  const char *base = decl != nullptr ? decl->name : var != nullptr ? var->name : "v";
  // The variable is withheld when an atype was found, so "_pre" can only follow a logic variable's
  // name.
  char *text = WithPreSuffix(IdentifierOrV(base), decl == nullptr ? var : nullptr);
  PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, text, id);
}

// Free variables are entered before type variables, so an id in both lists is handled as a
// variable first and skipped the second time. Both lists belong to this function and are freed
// here.
void PrepareExprValPrintNames(const ExprVal *expr, PrintNameMap *map, SymbolEnv *env) {
  IdList *vars = ExprValFreeVars(expr, env);
  for (const IdList *n = vars; n != nullptr; n = n->next) {
    PreparePrintNameForId(static_cast<int32_t>(n->id), map, env);
  }
  IdListFree(vars);
  IdList *types = ExprValCollectTypeVars(expr, env);
  for (const IdList *n = types; n != nullptr; n = n->next) {
    PreparePrintNameForId(static_cast<int32_t>(n->id), map, env);
  }
  IdListFree(types);
}

// Works in three steps: collect the ids in use, name those that a binder declares by the binder's
// own name, then let PreparePrintNameForId name the rest from the environment.
void PrepareAssertionPrintNames(Assertion *assertion, PrintNameMap *map, SymbolEnv *env) {
  if (assertion == nullptr) return;
  IdList *ids = IdListConcat(AssertionCollectAllVars(assertion, env),
                             CollectTypeVars(assertion, env));
  ids = IdListDedupe(ids);
  // The values of local bindings are walked separately, and both their variables and their type
  // variables join the list.
  if (assertion->local_list != nullptr) {
    for (const LocalListEntry *e = assertion->local_list->head; e != nullptr; e = e->next) {
      ids = IdListConcat(ids, ExprValFreeVars(e->value, env));
      ids = IdListConcat(ids, ExprValCollectTypeVars(e->value, env));
    }
  }
  // Existential and given variables are added even if nothing mentions them, so they have names
  // when printed. Context binders are not added, and so are named only if they are used.
  ids = IdListConcat(ids, BinderGroupIdList(&assertion->exist_list));
  ids = IdListConcat(ids, BinderGroupIdList(&assertion->given_vars));
  ids = IdListDedupe(ids);
  // The order decides which name wins: an id declared in more than one group takes the name from
  // the first group listed here, because later ones find it in the map.
  BinderGroup *groups[] = {&assertion->context_binders, &assertion->given_vars,
                           &assertion->exist_list};
  // The helper below returns at once for a null map, but this loop reads and writes the map
  // directly and needs its own guard.
  if (map != nullptr) {
    for (BinderGroup *group : groups) {
      for (size_t i = 0; i < BinderGroupSize(group); ++i) {
        const BinderDecl *decl = BinderGroupAt(group, i);
        if (!IdListMember(static_cast<uint32_t>(decl->id), ids)) continue;
        if (PrintNameMapFind(map, decl->id) != nullptr) continue;
        // The text comes from the binder, while the pre-state mark comes from the environment's
        // variable. A binder "x" whose variable has pre_state 1 is entered as "x_pre".
        char *text = WithPreSuffix(IdentifierOrV(decl->name), EnvFindLogicVarById(decl->id, env));
        PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, text, decl->id);
      }
    }
  }
  for (const IdList *n = ids; n != nullptr; n = n->next) {
    PreparePrintNameForId(static_cast<int32_t>(n->id), map, env);
  }
  IdListFree(ids);
}

// Returns a new string. The ids that print under their own names are settled before the map is
// consulted, since preparation leaves them out of it.
char *PrintNameOfId(int32_t id, SymbolEnv *env, const PrintNameContext *ctx) {
  const atype *decl = EnvFindAtypeById(id, env);
  if (decl != nullptr && decl->is_const == 1) return xstrdup(decl->name);
  if (const func_info *func = EnvFindFuncInfoById(id, env)) return xstrdup(func->name);
  const LogicVar *var = EnvFindLogicVarById(id, env);
  if (IsOwnNamedVar(var)) return xstrdup(var->name);
  const PrintName *name = PrintNameContextFind(ctx, id);
  // An id that was not covered by a Prepare call on the same map ends the run here instead of
  // printing a made-up name.
  if (name == nullptr) FatalSymexecError("Assertion printer: missing prepared name for id %d", id);
  return xstrdup(PrintNameGetText(name));
}

// ---- Plain names and output ---------------------------------------------------------

void StrBufAppendSuffixedName(StrBuf *buf, const char *base, int32_t id) {
  // The id goes after the cleaned base: "x" with id 12 gives "x_12", and "a.b" with id 12 gives
  // "v_12".
  StrBufAppendF(buf, "%s_%d", IdentifierOrV(base), id);
}

char *SuffixedName(const char *base, int32_t id) {
  StrBuf buf = StrBufNew();
  StrBufAppendSuffixedName(&buf, base, id);
  return StrBufDetach(&buf);
}

// Takes over text and frees it. Null prints nothing, and free accepts it.
void PrintTextAndFree(FILE *stream, char *text) {
  if (text != nullptr) fputs(text, stream);
  free(text);
}

// ---- Operator spellings -------------------------------------------------------------

const char *ExprUnopSpelling(int32_t op) {
  // An entry's position is the operator's number, here and in the tables below, so entries must
  // keep the order of the operator enumeration.
  static const char *const kTexts[] = {"-", "~", "!"};
  return Spelling(kTexts, op);
}

const char *ExprBinopSpelling(int32_t op) {
  static const char *const kTexts[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"};
  return Spelling(kTexts, op);
}

const char *PropUnarySpelling(int32_t op) {
  static const char *const kTexts[] = {"!"};
  return Spelling(kTexts, op);
}

const char *PropBinarySpellingInner(int32_t op) {
  static const char *const kTexts[] = {"&&", "||", "->", "<->"};
  return Spelling(kTexts, op);
}

// Differs from the inner spelling only at 2 and 3, where implication and equivalence read "=>" and
// "<=>" instead of "->" and "<->".
const char *PropBinarySpellingBasic(int32_t op) {
  static const char *const kTexts[] = {"&&", "||", "=>", "<=>"};
  return Spelling(kTexts, op);
}

// Each text is a suffix with its own leading blank, to be put straight after the term: "p" with
// operator 2 becomes "p == 0".
const char *PropPtrSpelling(int32_t op) {
  static const char *const kTexts[] = {" != 0", " ?= 0", " == 0"};
  return Spelling(kTexts, op);
}

const char *PropCompareSpelling(int32_t op) {
  static const char *const kTexts[] = {"<=", ">=", "<", ">", "==", "!="};
  return Spelling(kTexts, op);
}

const char *PropUnaryEnumName(int32_t op) {
  static const char *const kTexts[] = {"PROP_NOT"};
  return Spelling(kTexts, op);
}

const char *PropBinaryEnumName(int32_t op) {
  static const char *const kTexts[] = {"PROP_AND", "PROP_OR", "PROP_IMPLY", "PROP_IFF"};
  return Spelling(kTexts, op);
}

const char *PropPtrEnumName(int32_t op) {
  static const char *const kTexts[] = {"PROP_NOT_NULL", "PROP_MAYBE_NULL", "PROP_IS_NULL"};
  return Spelling(kTexts, op);
}

// Must stay in step with PropCompareSpelling: operator 4 is "==" there and "PROP_EQ" here.
const char *PropCompareEnumName(int32_t op) {
  static const char *const kTexts[] = {"PROP_LE", "PROP_GE", "PROP_LT",
                                       "PROP_GT", "PROP_EQ", "PROP_NEQ"};
  return Spelling(kTexts, op);
}

// ---- Address dumps ------------------------------------------------------------------

void DumpExprValNodes(const ExprVal *expr, FILE *stream) {
  // The address is printed before the null test, so a missing child still leaves a line in the
  // dump.
  fprintf(stream, "ExprVal : %p\n", static_cast<const void *>(expr));
  if (expr == nullptr) return;
  switch (static_cast<ExprValTag>(expr->tag)) {
    case EXPR_VAL_CONST:
    case EXPR_VAL_FLOAT_CONST:
    case EXPR_VAL_REAL_LIT:
    case EXPR_VAL_SIZEOF:
    case EXPR_VAL_TIME_COST:
    case EXPR_VAL_STRING_LIT:
      // These kinds end the walk; only their own address is shown.
      return;
    case EXPR_VAL_FIELD_ADDR:
      DumpExprValNodes(expr->field_addr.base, stream);
      return;
    case EXPR_VAL_PTR_OFFSET:
      DumpExprValNodes(expr->ptr_offset.base, stream);
      DumpExprValNodes(expr->ptr_offset.index, stream);
      return;
    case EXPR_VAL_UNOP:
      DumpExprValNodes(expr->unop.operand, stream);
      return;
    case EXPR_VAL_BINOP:
      DumpExprValNodes(expr->binop.left, stream);
      DumpExprValNodes(expr->binop.right, stream);
      return;
    case EXPR_VAL_INDEX:
      DumpExprValNodes(expr->index.list, stream);
      DumpExprValNodes(expr->index.index, stream);
      return;
    case EXPR_VAL_APP:
      // An application may have no argument list at all, and the list's head must not be read
      // then.
      if (expr->app.args == nullptr) return;
      for (const ExprValListNode *n = expr->app.args->head; n != nullptr; n = n->next) {
        DumpExprValNodes(n->value, stream);
      }
      return;
  }
  FatalInternalError("DumpExprValNodes: unknown term tag %u", expr->tag);
}

void DumpPropNodes(const Prop *prop, FILE *stream) {
  fprintf(stream, "Proposition : %p\n", static_cast<const void *>(prop));
  if (prop == nullptr) return;
  switch (static_cast<PropKind>(prop->tag)) {
    // A predicate is treated as a leaf here and its arguments are not visited, unlike SEP_PRED in
    // DumpSepNodes.
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
    case PROP_KIND_PRED:
      return;
    case PROP_KIND_UNARY:
      DumpPropNodes(prop->unary.operand, stream);
      return;
    case PROP_KIND_BINARY:
      DumpPropNodes(prop->binary.left, stream);
      DumpPropNodes(prop->binary.right, stream);
      return;
    case PROP_KIND_PTR:
      DumpExprValNodes(prop->ptr.term, stream);
      return;
    case PROP_KIND_COMPARE:
      DumpExprValNodes(prop->compare.left, stream);
      DumpExprValNodes(prop->compare.right, stream);
      return;
    case PROP_KIND_QUANT:
      // Only the body is followed; what the quantifier binds does not appear in the dump.
      DumpPropNodes(prop->quant.body, stream);
      return;
  }
  FatalInternalError("DumpPropNodes: unknown proposition tag %u", prop->tag);
}

void DumpSepNodes(const Sep *sep, FILE *stream) {
  fprintf(stream, "Separation : %p\n", static_cast<const void *>(sep));
  if (sep == nullptr) return;
  // Only the terms of an atom are walked, address first; its types are left out.
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      DumpExprValNodes(sep->data_at.addr, stream);
      DumpExprValNodes(sep->data_at.value, stream);
      return;
    case SEP_UNDEF_DATA_AT:
      DumpExprValNodes(sep->undef_data_at.addr, stream);
      return;
    case SEP_ARR:
      DumpExprValNodes(sep->arr.addr, stream);
      DumpExprValNodes(sep->arr.length, stream);
      DumpExprValNodes(sep->arr.value, stream);
      return;
    case SEP_PRED:
      if (sep->pred.args == nullptr) return;
      for (const ExprValListNode *n = sep->pred.args->head; n != nullptr; n = n->next) {
        DumpExprValNodes(n->value, stream);
      }
      return;
  }
  // Reached only for a tag outside the enumeration, because each case returns.
  FatalInternalError("DumpSepNodes: unknown separation tag %u", sep->tag);
}

void DumpAssertionNodes(const Assertion *assertion, FILE *stream) {
  fprintf(stream, "Assertion : %p\n", static_cast<const void *>(assertion));
  if (assertion == nullptr) return;
  // Propositions come first, then the address of the local list, then the separation atoms. The
  // local list is not walked, so the values bound in it do not show up.
  for (const PropList *p = assertion->prop_list; p != nullptr; p = p->next) {
    DumpPropNodes(p->prop, stream);
  }
  fprintf(stream, "Local : %p\n", static_cast<const void *>(assertion->local_list));
  for (const SepList *s = assertion->sep_list; s != nullptr; s = s->next) {
    DumpSepNodes(s->sep, stream);
  }
}

void DumpAssertionNodesStdout(const Assertion *assertion) { DumpAssertionNodes(assertion, stdout); }
