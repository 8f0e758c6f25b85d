// Annotation lowering of branches, propositions and atoms: splitting an
// annotation into its `||` branches, then lowering the conjuncts of one
// branch into the pure, spatial and function-pointer parts of the target.
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/Utility/OperatorTranser.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/lower.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "common/settings.h"
#include "frontend/parse_render.h"
#include "frontend/parsed_assertion.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// ResultAtypeId yields this id for a predicate whose signature ends in a proposition;
// LowerSepPredicateApp then files the application in prop_list rather than sep_list.
constexpr uint32_t kAtypeProp = 6;
// The matching result id for function-pointer specifications, which go to fp_spec_list.
constexpr uint32_t kAtypeFpSpec = 111;
constexpr int32_t kUndefOffset = 20;  // undef_full ids follow the full ones by 20

// Moves the diagnostic location to this term, so that an error raised while lowering it points
// there. A term without a location leaves the previous one in force.
void AtTerm(const ParsedAssertion *term) {
  if (term != nullptr && term->loc != nullptr) SetCurrentLocationFrom(term->loc);
}

[[noreturn]] void ExpectedProposition() { FatalSyntaxError("Expected proposition"); }
[[noreturn]] void ExpectedMemoryUnrelated() {
  FatalSyntaxError("Expected memory-unrelated proposition");
}

// Looks through aliases, so that the tag tests below see the underlying type. Null passes through
// and has to be handled by the caller.
CType *Resolved(CType *type) { return type == nullptr ? nullptr : CTypeResolveAlias(type); }

// Relies on the comparison operators being contiguous from PBO_LT to PBO_NE. An operator inserted
// between them would be treated as a comparison by the splitting and lowering code.
bool IsComparison(int32_t op) { return op >= PBO_LT && op <= PBO_NE; }

// Prepending means that the target lists hold the conjuncts in reverse of the order in which they
// were lowered.
void AddProp(LoweringContext *ctx, Prop *prop) {
  ctx->target->prop_list = PropListPrepend(prop, ctx->target->prop_list);
}
void AddSep(Assertion *target, Sep *sep) {
  target->sep_list = SepListPrepend(sep, target->sep_list);
}

ExprValList *Args(std::initializer_list<ExprVal *> values) {
  ExprValList *list = ExprValListNew();
  for (ExprVal *v : values) ExprValListAppend(v, list);
  return list;
}

// A new one-branch link at the tree's location.
ParsedAssertion *NewLink(ParsedAssertion *branch, const SourceLocation *loc) {
  // A chain link is a PBO_LOR node with the branch in left and the next link in right, null at the
  // end. This differs from an ordinary `||` tree, whose last right child is itself a branch;
  // BranchChainToTree converts between the two.
  ParsedAssertion *link = ParsedAssertionBinary(PBO_LOR, branch, nullptr);
  ParsedAssertionSetLocationFrom(link, loc);
  return link;
}

// Frees one node whose children were taken elsewhere.
void FreeDetachedNode(ParsedAssertion *node) {
  // Clearing these fields keeps the free from reaching subtrees that now belong to another node.
  // Other child fields such as operand are left alone, so this suits nodes whose children hang
  // from left, right or body.
  node->left = nullptr;
  node->right = nullptr;
  node->body = nullptr;
  ParsedAssertionFree(node);
}

// Accepts null, which SplitBranches passes for a missing term; the hint then shows no expression
// text. It never returns, which is why switch cases can end in a call to it without a break.
[[noreturn]] void NotAProposition(const ParsedAssertion *t) {
  char *text = t != nullptr ? ParsedAssertionToString(t) : nullptr;
  AddErrorHint("Annotation expression: %s\n", text != nullptr ? text : "");
  free(text);
  AddErrorHint("This annotation position expects a proposition or separation assertion. Use a "
               "comparison such as `x == y`, a function pointer specification, or a separation "
               "assertion such as `emp`/`data_at(...)`.\n");
  ExpectedProposition();
}

// Head and curried arguments of an application, wrappers stripped.
struct AppParts {
  ParsedAssertion *head;
  ExprValList *args;
};

// Walks an application from the outside in. For `f a b`, parsed as ((f a) b), it meets b first and
// then a, and prepending restores the order a, b. The arguments are therefore lowered last to
// first. The caller receives the list and must pass it on or free it.
AppParts SplitApp(ParsedAssertion *t, LoweringContext *ctx) {
  auto strip = [](ParsedAssertion *n) {
    while (n != nullptr && (n->kind == PA_TYPED || n->kind == PA_TYPE_APPLY)) n = n->operand;
    return n;
  };
  AppParts parts{strip(t), ExprValListNew()};
  while (parts.head != nullptr && parts.head->kind == PA_APPLY) {
    ExprValListPrepend(LowerValue(parts.head->argument, ctx), parts.args);
    parts.head = strip(parts.head->function);
  }
  return parts;
}

// A given variable has to be among the given_vars of every state in ctx->states, since the lowered
// term would otherwise name something that one of them does not bind. A state without an assertion
// fails the check, while an empty state list passes it.
void CheckGivenInStates(const LogicVar *var, const LoweringContext *ctx) {
  if (!var->is_given) return;
  for (AssertionList *s = ctx->states; s != nullptr; s = s->next) {
    if (s->assertion == nullptr ||
        BinderGroupFindById(&s->assertion->given_vars, var->id) == nullptr) {
      FatalSymexecError("Using given variable that does not belong to this branch");
    }
  }
}

// Records of a table from the oldest (lowest id) to the newest.
template <class Visit>
RecordInfo *FirstRecord(HashMap *records, Visit match) {
  if (records == nullptr) return nullptr;
  // The table gives its newest entry, so the walk first goes back to the oldest and then forward.
  // If several records match, the oldest one wins.
  HashMapEntry *e = records->newest;
  while (e != nullptr && e->older != nullptr) e = e->older;
  for (; e != nullptr; e = e->newer) {
    RecordInfo *r = static_cast<RecordInfo *>(e->value);
    if (r != nullptr && match(r)) return r;
  }
  return nullptr;
}

// Takes ownership of the first string and frees it, so calls that build a name can be passed in
// directly. A null name matches nothing.
bool NameIs(char *owned, const char *name) {
  bool same = owned != nullptr && strcmp(owned, name) == 0;
  free(owned);
  return same;
}

// The record that a StructPred / UnionPred alias names by its tag or one of its generated names.
RecordInfo *RecordByAliasName(HashMap *records, const char *rest, SymbolEnv *env) {
  return FirstRecord(records, [rest, env](RecordInfo *r) {
    // The tag is compared first because it needs no allocation; the generated names are built one
    // at a time, and only while nothing has matched.
    return (r->name != nullptr && strcmp(r->name, rest) == 0) ||
           NameIs(RecordNameOf(r, env), rest) || NameIs(RecordTypeName(r, env), rest) ||
           NameIs(RecordPredName(r, env), rest);
  });
}

void FreeArgs(ExprValList *args) { ExprValListFree(args); }

// The atype id a signature body ends in after its arrows, or 0.
uint32_t ResultAtypeId(const CoreType *type) {
  while (type != nullptr && type->tag == CORE_TYPE_ARROW) type = type->arrow.to;
  // For a signature A -> B -> C the loop stops at C, and C's id is returned if it is a free
  // reference. The 0 returned otherwise equals neither kAtypeProp nor kAtypeFpSpec, so such a
  // predicate is lowered as a spatial atom.
  return type != nullptr && type->tag == CORE_TYPE_FREE_REF ? type->free.id : 0;
}

// Maps an element type to the id of its array predicate, in the full or the undef family. A type
// without a predicate is a fatal error, so callers never get 0 back.
int32_t ArrayPredId(CType *type, bool undef) {
  CType *t = Resolved(type);
  if (t == nullptr) {
    FatalSyntaxError(undef ? "Unsupported undef array predicate: missing element type."
                           : "Unsupported array predicate: missing element type.");
  }
  // Zero means that no predicate was found, both here and in the table entries below.
  int32_t id = 0;
  if (t->tag == CTYPE_POINTER) {
    id = 90;
  } else if (t->tag == CTYPE_BASIC || t->tag == CTYPE_ENUM) {
    // Basic kinds 1 to 11; the two `long' kinds are mapped by the data model
    // first, an enum is its compatible type.
    static const int32_t kByKind[] = {81, 82, 83, 84, 85, 86, 87, 0, 0, 88, 89};
    int32_t kind = CTypeBasicOrEnumKind(t);
    // Kinds count from 1 and the table from 0, hence the subtraction: kind 1 reads entry 0 and
    // gives 81, kind 11 reads entry 10 and gives 89. A kind that lands on a 0 entry ends in the
    // error below.
    if (kind >= CTYPE_BOOL && kind <= CTYPE_ULONGLONG) id = kByKind[kind - 1];
  }
  if (id == 0) FatalSyntaxError("Unsupported array predicate");
  // A pointer element, for example, gives 90 for the full predicate and 110 for the undef one.
  // SepIsArrayPredAtom tests for exactly these two id ranges and must change together with them.
  return undef ? id + kUndefOffset : id;
}

// Chooses the form of the atom by the resolved type: arrays become an array predicate, structs
// their generated record predicate, unions are rejected, and the rest becomes a single data_at
// cell.
void LowerStore(ParsedAssertion *t, LoweringContext *ctx) {
  CType *type = Resolved(t->named_ctype);
  if (type != nullptr && type->tag == CTYPE_ARRAY) {
    int32_t pred = ArrayPredIdForElemType(type->array.element);
    ExprVal *pointer = LowerValue(t->pointer, ctx);
    ExprVal *value = LowerValue(t->value, ctx);
    // The predicate takes its arguments as pointer, length, contents. LowerArr builds the same
    // order, so both spellings yield atoms of the same shape.
    ExprValList *args = Args({pointer, ExprValNewConst(type->array.length), value});
    AddSep(ctx->target, SepNewPred(pred, PolyTypeListNew(), args));
    return;
  }
  if (type != nullptr && type->tag == CTYPE_UNION) {
    FatalSyntaxError("typed store for union is deferred until union active-branch semantics are "
                     "finalized");
  }
  RecordInfo *record = type != nullptr && type->tag == CTYPE_STRUCT ? type->record : nullptr;
  // A store written without a type name can still be a record store: if its value applies a
  // struct's generated make function, that struct decides the predicate.
  if (record == nullptr && t->type_name == nullptr) record = RecordOfMakeRecordApp(t->value, ctx->env);
  if (record != nullptr) {
    ExprVal *pointer = LowerValue(t->pointer, ctx);
    ExprVal *value = LowerValue(t->value, ctx);
    LowerRecordStore(ctx->target, record, pointer, value, ctx->env);
    return;
  }
  ExprVal *pointer = LowerValue(t->pointer, ctx);
  ExprVal *value = nullptr;
  // When the value is itself a memory lvalue, its address is compared with the address being
  // stored to. Equality means that the atom says of a cell that it holds its own content, as in a
  // store at p of `*p`.
  if (AnnotIsMemoryLvalue(t->value, ctx)) {
    ExprVal *cell = LowerAddress(t->value, ctx);
    bool own_cell = ExprValEqual(cell, pointer);
    ExprValFree(cell);
    if (own_cell) {
      // The atom describes that very cell: its content is not a read of it.
      const char *base = ExprValVarName(pointer, ctx->env);
      // The fresh existential stands for the cell's unknown content and takes its name from the
      // pointer variable: p gives p_v, and a pointer without a variable name gives plain v.
      std::string name = base != nullptr ? std::string(base) + "_v" : "v";
      LogicVar *var = EnvNewLogicVar(LOGIC_GEN_EXISTS, name.c_str(), ctx->env);
      LogicVarTypeSet(var, nullptr, LowerCellValueType(t->named_ctype, ctx->env));
      // The variable must be declared through the context as well as created, so that the value
      // used in the atom is bound.
      LowerDeclareCreatedExist(var->id, ctx);
      value = ExprValNewVar(var->id);
    }
  }
  // Reached with null for ordinary values and for lvalues that denote some other cell; those are
  // lowered as a normal read.
  if (value == nullptr) value = LowerValue(t->value, ctx);
  // Puts the location back on the store after its operands have been lowered, so that a complaint
  // about the type points at the whole atom.
  AtTerm(t);
  AddSep(ctx->target, SepNewDataAt(pointer, TransType(t->named_ctype), value));
}

// Mirrors LowerStore for memory that is owned but whose content is not known, so every atom built
// here lacks a value argument. Unlike a store, it accepts a union, because no active member has to
// be chosen.
void LowerPermission(ParsedAssertion *t, LoweringContext *ctx) {
  CType *type = Resolved(t->named_ctype);
  if (type != nullptr && type->tag == CTYPE_ARRAY) {
    int32_t pred = UndefArrayPredIdForElemType(type->array.element);
    ExprVal *pointer = LowerValue(t->pointer, ctx);
    // Two arguments only: the undef predicates take a pointer and a length, with no contents.
    ExprValList *args = Args({pointer, ExprValNewConst(type->array.length)});
    AddSep(ctx->target, SepNewPred(pred, PolyTypeListNew(), args));
    return;
  }
  if (type != nullptr && (type->tag == CTYPE_STRUCT || type->tag == CTYPE_UNION)) {
    LowerRecordUndef(ctx->target, type->record, LowerValue(t->pointer, ctx), ctx->env);
    return;
  }
  ExprVal *pointer = LowerValue(t->pointer, ctx);
  AtTerm(t);
  AddSep(ctx->target, SepNewUndefDataAt(pointer, TransType(t->named_ctype)));
}

void LowerArr(ParsedAssertion *t, LoweringContext *ctx) {
  int32_t pred = ArrayPredIdForElemType(t->named_ctype);
  ExprVal *pointer = LowerValue(t->pointer, ctx);
  ExprVal *contents = LowerValue(t->contents, ctx);
  ExprVal *length = LowerValue(t->length, ctx);
  // The operands were lowered as pointer, contents, length but are passed as pointer, length,
  // contents. Keep the predicate's order if the lowering above is rearranged.
  AddSep(ctx->target, SepNewPred(pred, PolyTypeListNew(), Args({pointer, length, contents})));
}

void CheckUnrelated(const ExprVal *value, SymbolEnv *env) { CheckMemoryUnrelatedExprVal(value, env); }

}  // namespace

// ---------------------------------------------------------------------------
// Branch chains

ParsedAssertion *SplitBranches(ParsedAssertion *t) {
  // Consumes the tree and returns a chain of branches free of top-level `||`. Nodes are reused or
  // freed on the way, so the caller must not touch the original tree afterwards.
  if (t == nullptr) NotAProposition(t);
  AtTerm(t);
  switch (static_cast<ParsedAssertionKind>(t->kind)) {
    case PA_BINOP: {
      // Both `*` and `&&` distribute over `||`: `(a || b) * c` becomes the branches `a * c` and `b
      // * c`. The operator is read before the node is freed because the product still needs it.
      if (t->op == PBO_MUL || t->op == PBO_LAND) {
        ParsedAssertion *left = SplitBranches(t->left);
        ParsedAssertion *right = SplitBranches(t->right);
        int32_t op = t->op;
        FreeDetachedNode(t);
        return BranchChainProduct(op, left, right);
      }
      // A comparison is a leaf here: the node itself becomes the branch, with no copy.
      if (IsComparison(t->op)) return NewLink(t, t->loc);
      if (t->op == PBO_LOR) {
        ParsedAssertion *left = SplitBranches(t->left);
        ParsedAssertion *right = SplitBranches(t->right);
        FreeDetachedNode(t);
        return BranchChainAppend(left, right);
      }
      NotAProposition(t);
    }
    case PA_UNOP:
      // A negated term stays whole. A `||` beneath the negation is not a choice of branches and is
      // left for LowerProp to turn into a PROP_OR.
      if (t->op == PUO_NOT) return NewLink(t, t->loc);
      NotAProposition(t);
    case PA_QUANT: {
      // Only an existential can be pushed into the branches. A universal over `A || B` is weaker
      // than either universal alone, so it remains one branch.
      if (t->quantifier != PQ_EXISTS) return NewLink(t, t->loc);
      ParsedAssertion *chain = SplitBranches(t->body);
      // Detached before the copies are made, because the body's nodes now live in the chain; each
      // copy then duplicates just the binder.
      t->body = nullptr;
      // The existential distributes over the branches of its body.
      for (ParsedAssertion *link = chain; link != nullptr; link = link->right) {
        // `exists x, (A || B)` turns into `(exists x, A) || (exists x, B)`: each link gets its own
        // quantifier node wrapped around its branch, and the original node is freed after the
        // loop.
        ParsedAssertion *quant = ParsedAssertionCopy(t);
        quant->body = link->left;
        link->left = quant;
      }
      ParsedAssertionFree(t);
      return chain;
    }
    case PA_LOGIC_VAR:
    // Implications and equivalences are kept whole, so a `||` inside one remains part of a single
    // proposition.
    case PA_CONNECTIVE:
    case PA_APPLY:
    case PA_TYPED:
    case PA_TYPE_APPLY:
    case PA_EMP:
    case PA_TRUE:
    case PA_FALSE:
    case PA_STORE:
    case PA_HAS_PERMISSION:
    case PA_ARR:
    case PA_SATISFIES:
      return NewLink(t, t->loc);
    // These kinds denote values rather than assertions, so they cannot stand as a branch and fall
    // out to the error below.
    case PA_INT_LIT:
    case PA_FLOAT_LIT:
    case PA_REAL_LIT:
    case PA_VAR:
    case PA_CAST:
    case PA_DEREF:
    case PA_ADDRESS_OF:
    case PA_INDEX:
    case PA_DOT:
    case PA_ARROW:
    case PA_ENUMERATOR:
    case PA_RETURN:
    case PA_SIZEOF:
    case PA_AT_NAME:
    case PA_SHADOW:
    case PA_FIELD_ADDRESS:
    case PA_POINTER_OFFSET:
    case PA_TIME_COST:
    case PA_STRING_LIT:
    case PA_BRANCH_QUALIFIED:
      break;
  }
  NotAProposition(t);
}

ParsedAssertion *BranchChainToTree(ParsedAssertion *chain) {
  if (chain == nullptr) return nullptr;
  // With a single branch there is nothing to join, so the link is dropped and the branch itself is
  // the result.
  if (chain->right == nullptr) {
    ParsedAssertion *branch = chain->left;
    FreeDetachedNode(chain);
    return branch;
  }
  ParsedAssertion *link = chain;
  while (link->right->right != nullptr) link = link->right;
  ParsedAssertion *last = link->right;
  // The chain ends in a link with a null right side, which a plain tree must not have. For
  // branches a, b, c the loop stops at b's link, c takes the place of the last link, and the
  // result reads `a || (b || c)`.
  link->right = last->left;
  FreeDetachedNode(last);
  return chain;
}

// Combines each left branch with each right branch and consumes both chains. Results are
// prepended, so the order is reversed: a, b against c, d gives bd, bc, ad, ac.
ParsedAssertion *BranchChainProduct(int32_t op, ParsedAssertion *left, ParsedAssertion *right) {
  ParsedAssertion *result = nullptr;
  bool first_p = true;
  for (ParsedAssertion *p = left; p != nullptr; p = p->right, first_p = false) {
    bool first_q = true;
    for (ParsedAssertion *q = right; q != nullptr; q = q->right, first_q = false) {
      // Each branch is used as it is once and copied for its other combinations.
      ParsedAssertion *pt = first_q ? p->left : ParsedAssertionCopy(p->left);
      ParsedAssertion *qt = first_p ? q->left : ParsedAssertionCopy(q->left);
      ParsedAssertion *combined = ParsedAssertionBinary(op, pt, qt);
      ParsedAssertion *link = NewLink(combined, combined->loc);
      link->right = result;
      result = link;
    }
  }
  // The branches now belong to the combined nodes, so just the links are released here.
  BranchChainFree(left);
  BranchChainFree(right);
  return result;
}

// The second chain is linked in, not copied, and belongs to the result afterwards. Either argument
// may be null, which stands for an empty chain.
ParsedAssertion *BranchChainAppend(ParsedAssertion *first, ParsedAssertion *second) {
  if (first == nullptr) return second;
  ParsedAssertion *link = first;
  while (link->right != nullptr) link = link->right;
  link->right = second;
  return first;
}

// Frees the links but not the branches hanging from them, so the branches must already have
// another owner. The next pointer is read before its link is freed.
void BranchChainFree(ParsedAssertion *chain) {
  while (chain != nullptr) {
    ParsedAssertion *next = chain->right;
    FreeDetachedNode(chain);
    chain = next;
  }
}

ParsedAssertion *SplitBranchesToTree(ParsedAssertion *tree) {
  return BranchChainToTree(SplitBranches(tree));
}

// ---------------------------------------------------------------------------
// Atoms

void LowerAtom(ParsedAssertion *t, LoweringContext *ctx) {
  if (t == nullptr) ExpectedProposition();
  AtTerm(t);
  switch (static_cast<ParsedAssertionKind>(t->kind)) {
    case PA_LOGIC_VAR:
    case PA_APPLY:
    case PA_TYPE_APPLY:
      LowerSepPredicateApp(t, ctx);
      return;
    case PA_BINOP:
      // Both connectives lower their operands into the same target. The separation between
      // conjuncts is carried by their being distinct entries of sep_list, and pure conjuncts
      // simply land in prop_list.
      if (t->op == PBO_MUL || t->op == PBO_LAND) {
        LowerAtom(t->left, ctx);
        LowerAtom(t->right, ctx);
        return;
      }
      if (IsComparison(t->op)) {
        AddProp(ctx, LowerProp(t, ctx));
        return;
      }
      // A `||` also ends here: the caller has to split branches first, since one target describes
      // a single branch.
      ExpectedProposition();
    case PA_CONNECTIVE:
      AddProp(ctx, LowerProp(t, ctx));
      return;
    case PA_UNOP:
      if (t->op != PUO_NOT) ExpectedProposition();
      AddProp(ctx, LowerProp(t, ctx));
      return;
    case PA_TYPED:
      LowerAtom(t->operand, ctx);
      return;
    case PA_QUANT:
      // Other quantifiers cannot be opened into the target, so the whole term must be a pure
      // proposition; a spatial atom inside it is rejected by LowerProp.
      if (t->quantifier != PQ_EXISTS) {
        AddProp(ctx, LowerProp(t, ctx));
        return;
      }
      if (t->bound_var == nullptr) FatalInternalError("LowerAtom: unresolved existential binder");
      // The binder becomes an existential of the target assertion, declared before the body is
      // lowered, and the body's conjuncts then join the same target.
      AssertionDeclareExistVar(ctx->target, t->bound_var->id, ctx->env);
      LowerAtom(t->body, ctx);
      return;
    case PA_EMP:
    // Neither adds a constraint or a piece of memory, so the target stays as it is.
    case PA_TRUE:
      return;
    case PA_FALSE:
      // A false branch is still kept, recorded as a pure fact instead of being dropped.
      AddProp(ctx, PropNewFalse());
      return;
    case PA_STORE:
      LowerStore(t, ctx);
      return;
    case PA_HAS_PERMISSION:
      LowerPermission(t, ctx);
      return;
    case PA_ARR:
      LowerArr(t, ctx);
      return;
    case PA_SATISFIES: {
      ExprVal *pointer = LowerValue(t->operand, ctx);
      FPSpec *spec = CreateFPSpec(pointer, static_cast<const func_info *>(t->resolved_spec));
      ctx->target->fp_spec_list = FPSpecListPrepend(spec, ctx->target->fp_spec_list);
      return;
    }
    case PA_INT_LIT:
    case PA_FLOAT_LIT:
    case PA_REAL_LIT:
    case PA_VAR:
    case PA_CAST:
    case PA_DEREF:
    case PA_ADDRESS_OF:
    case PA_INDEX:
    case PA_DOT:
    case PA_ARROW:
    case PA_ENUMERATOR:
    case PA_RETURN:
    case PA_SIZEOF:
    case PA_AT_NAME:
    case PA_SHADOW:
    case PA_FIELD_ADDRESS:
    case PA_POINTER_OFFSET:
    case PA_TIME_COST:
    case PA_STRING_LIT:
    case PA_BRANCH_QUALIFIED:
      break;
  }
  ExpectedProposition();
}

Prop *LowerProp(ParsedAssertion *t, LoweringContext *ctx) {
  while (t != nullptr && t->kind == PA_TYPED) t = t->operand;
  // Type annotations were peeled off above, so from here on the switch sees the term beneath them.
  if (t == nullptr) ExpectedProposition();
  AtTerm(t);
  switch (static_cast<ParsedAssertionKind>(t->kind)) {
    case PA_LOGIC_VAR:
    case PA_APPLY:
    case PA_TYPE_APPLY:
      return LowerPredicateApp(t, ctx);
    case PA_BINOP:
      // Inside a proposition `||` is allowed and stays a disjunction, unlike in LowerAtom. The
      // separating `*` is not accepted and falls through to the error.
      if (t->op == PBO_LAND || t->op == PBO_LOR) {
        Prop *left = LowerProp(t->left, ctx);
        Prop *right = LowerProp(t->right, ctx);
        return PropNewBinop(t->op == PBO_LAND ? PROP_AND : PROP_OR, left, right);
      }
      if (IsComparison(t->op)) {
        ExprVal *left = LowerValue(t->left, ctx);
        ExprVal *right = LowerValue(t->right, ctx);
        // Parsed operators and proposition comparisons are numbered separately, so the operator
        // has to be translated rather than stored as it is.
        int32_t op = static_cast<int32_t>(CCompareOpToPropCompareOp(static_cast<uint32_t>(t->op)));
        return PropNewCompare(op, left, right);
      }
      ExpectedProposition();
    case PA_CONNECTIVE: {
      Prop *left = LowerProp(t->left, ctx);
      Prop *right = LowerProp(t->right, ctx);
      // Operator 0 is the implication; any other value is taken as the equivalence.
      return PropNewBinop(t->op == 0 ? PROP_IMPLY : PROP_IFF, left, right);
    }
    case PA_UNOP:
      if (t->op != PUO_NOT) ExpectedProposition();
      return PropNewUnop(PROP_NOT, LowerProp(t->operand, ctx));
    case PA_QUANT: {
      LogicVar *var = t->bound_var;
      if (var == nullptr) FatalInternalError("LowerProp: unresolved quantifier binder");
      // Set for both quantifiers and before the body is lowered. CheckMemoryUnrelatedExprVal looks
      // for this category to reject memory terms that depend on a variable bound inside a
      // proposition.
      var->category = LOGIC_FORALL;
      Prop *body = LowerProp(t->body, ctx);
      const char *name = var->name != nullptr ? var->name : t->name;
      // The variable keeps its own hold on the type, so the proposition is given a separate
      // reference.
      CoreType *type = CoreTypeRetain(LogicVarCoreType(var));
      return PropNewQuant(t->quantifier == PQ_EXISTS ? PROP_EXISTS : PROP_FORALL, var->id, name,
                          type, body);
    }
    case PA_TRUE:
      return PropNewTrue();
    case PA_FALSE:
      return PropNewFalse();
    case PA_EMP:
    case PA_STORE:
    case PA_HAS_PERMISSION:
    case PA_ARR:
    case PA_SATISFIES:
      // Spatial atoms and function-pointer specifications get a message of their own, because they
      // are valid assertions but not in a pure position.
      ExpectedMemoryUnrelated();
    case PA_INT_LIT:
    case PA_FLOAT_LIT:
    case PA_REAL_LIT:
    case PA_VAR:
    case PA_CAST:
    case PA_TYPED:
    case PA_DEREF:
    case PA_ADDRESS_OF:
    case PA_INDEX:
    case PA_DOT:
    case PA_ARROW:
    case PA_ENUMERATOR:
    case PA_RETURN:
    case PA_SIZEOF:
    case PA_AT_NAME:
    case PA_SHADOW:
    case PA_FIELD_ADDRESS:
    case PA_POINTER_OFFSET:
    case PA_TIME_COST:
    case PA_STRING_LIT:
    case PA_BRANCH_QUALIFIED:
      break;
  }
  ExpectedProposition();
}

Prop *LowerPredicateApp(ParsedAssertion *t, LoweringContext *ctx) {
  if (t == nullptr) FatalSyntaxError("Predicate application is missing");
  AtTerm(t);
  // Arguments are lowered before the head is checked, so an error in an argument is reported ahead
  // of an unsupported head.
  AppParts parts = SplitApp(t, ctx);
  if (parts.head == nullptr) FatalSyntaxError("Predicate application is missing");
  if (parts.head->kind != PA_LOGIC_VAR || parts.head->logic_var == nullptr) {
    FatalSyntaxError("Nontrivial predicate is not supported yet");
  }
  LogicVar *var = parts.head->logic_var;
  // Naming a record's array predicate counts as using it, so the record is marked here before the
  // application is built.
  if (var->name != nullptr) MarkRecordArraysByPredName(var->name, ctx->env);
  CheckGivenInStates(var, ctx);
  PolyTypeList *type_args = AnnotTypeArgsToPolyTypeList(parts.head->type_args, ctx->env);
  return PropNewPred(var->id, type_args, parts.args);
}

// Lowers an application at atom level, where the predicate's result type decides which of the
// target's three lists it joins. Record store aliases are expanded before that choice.
void LowerSepPredicateApp(ParsedAssertion *t, LoweringContext *ctx) {
  if (t == nullptr) FatalSyntaxError("Separation predicate application is missing");
  AtTerm(t);
  AppParts parts = SplitApp(t, ctx);
  if (parts.head == nullptr) FatalSyntaxError("Separation predicate application is missing");
  if (parts.head->kind != PA_LOGIC_VAR || parts.head->logic_var == nullptr) {
    FatalSyntaxError("Nontrivial separation predicate is not supported yet");
  }
  LogicVar *var = parts.head->logic_var;
  const char *name = var->name != nullptr ? var->name : "";
  SymbolEnv *env = ctx->env;
  MarkRecordArraysByPredName(name, env);
  int32_t count = ExprValListLength(parts.args);
  // The text after the ten letters of the prefix names the record: `StructPrednode` looks up
  // `node`. If no struct matches, the name is treated as an ordinary predicate.
  if (count == 2 && strncmp(name, "StructPred", 10) == 0) {
    RecordInfo *record = RecordByAliasName(env->tables.structs, name + 10, env);
    if (record != nullptr) {
      // The two arguments are copied so that the whole list can be freed at once while the record
      // store keeps its own terms.
      ExprVal *addr = ExprValDeepCopy(parts.args->head->value);
      ExprVal *value = ExprValDeepCopy(parts.args->head->next->value);
      FreeArgs(parts.args);
      LowerRecordStore(ctx->target, record, addr, value, env);
      return;
    }
  }
  // A name that merely begins with UnionPred is rejected only if the rest identifies a known
  // union; otherwise it continues as an ordinary predicate.
  if ((count == 2 && strncmp(name, "UnionPred", 9) == 0 &&
       RecordByAliasName(env->tables.unions, name + 9, env) != nullptr) ||
      ((count == 2 || count == 3) && strcmp(name, "store_union") == 0)) {
    FatalSyntaxError("store_union alias is registered, but union expansion is deferred until "
                     "union active-branch semantics are finalized.");
  }
  CheckGivenInStates(var, ctx);
  PolyTypeList *type_args = AnnotTypeArgsToPolyTypeList(parts.head->type_args, env);
  // The final type of the signature separates pure facts from function-pointer specifications;
  // anything else is assumed to describe memory.
  uint32_t result = ResultAtypeId(LogicVarCoreType(var));
  if (result == kAtypeProp) {
    AddProp(ctx, PropNewPred(var->id, type_args, parts.args));
  } else if (result == kAtypeFpSpec) {
    FPSpec *spec = CreateFPSpecPred(var->id, type_args, parts.args);
    ctx->target->fp_spec_list = FPSpecListPrepend(spec, ctx->target->fp_spec_list);
  } else {
    AddSep(ctx->target, SepNewPred(var->id, type_args, parts.args));
  }
}

// ---------------------------------------------------------------------------
// Records

void LowerRecordStore(Assertion *target, RecordInfo *record, ExprVal *addr, ExprVal *value,
                      SymbolEnv *env) {
  // Marking and generating must come before the lookup, which expects the record's predicate to be
  // in the environment already. Failure to find it is fatal.
  RecordMarkValuesUsed(record);
  RecordGenerateDefinitions(record, env);
  char *name = RecordPredName(record, env);
  LogicVar *pred = EnvLookupLogicVar(name, env);
  if (pred == nullptr) FatalSyntaxError("Cannot find generated record predicate %s", name);
  free(name);
  AddSep(target, SepNewPred(pred->id, PolyTypeListNew(), Args({addr, value})));
}

// Same sequence as LowerRecordStore, but with the predicate for unknown content, which takes the
// address alone.
void LowerRecordUndef(Assertion *target, RecordInfo *record, ExprVal *addr, SymbolEnv *env) {
  RecordMarkValuesUsed(record);
  RecordGenerateDefinitions(record, env);
  char *name = RecordUndefPredName(record, env);
  LogicVar *pred = EnvLookupLogicVar(name, env);
  if (pred == nullptr) FatalSyntaxError("Cannot find generated record undef predicate %s", name);
  free(name);
  AddSep(target, SepNewPred(pred->id, PolyTypeListNew(), Args({addr})));
}

// Inspects the parsed value without lowering it, following applications down to their head.
// Returns null unless the head is a named logic variable equal to some struct's generated make
// function, which callers read as "not a record value".
RecordInfo *RecordOfMakeRecordApp(const ParsedAssertion *value, SymbolEnv *env) {
  const ParsedAssertion *head = value;
  while (head != nullptr && head->kind == PA_APPLY) head = head->function;
  if (head == nullptr || head->kind != PA_LOGIC_VAR || head->logic_var == nullptr ||
      head->logic_var->name == nullptr) {
    return nullptr;
  }
  const char *name = head->logic_var->name;
  return FirstRecord(env->tables.structs,
                     [name, env](RecordInfo *r) { return NameIs(RecordMakeFuncName(r, env), name); });
}

// ---------------------------------------------------------------------------
// Array predicates

int32_t ArrayPredIdForElemType(CType *type) { return ArrayPredId(type, false); }

int32_t UndefArrayPredIdForElemType(CType *type) { return ArrayPredId(type, true); }

bool SepIsArrayPredAtom(const Sep *sep) {
  if (sep == nullptr || sep->tag != SEP_PRED || sep->pred.ref.kind != LOGIC_REF_FREE) return false;
  uint64_t id = sep->pred.ref.value;
  // The first range is the full family and the second the undef family, 20 higher. The ids 91 to
  // 100 lie between them and do not count.
  return (id >= 81 && id <= 90) || (id >= 101 && id <= 110);
}

// Recognises names made of a record's array prefix and one of the known suffixes, and marks that
// record's arrays as used. Any other name is ignored, so it can be called on every predicate.
void MarkRecordArraysByPredName(const char *name, SymbolEnv *env) {
  static const char *const kSuffixes[] = {
      "::full",        ".full",        "::undef_full",       ".undef_full",
      "::missing_i",   ".missing_i",   "::seg",              ".seg",
      "::undef_seg",   ".undef_seg",   "::full_shape",       ".full_shape",
      "::missing_i_shape", ".missing_i_shape", "::seg_shape", ".seg_shape",
      "::mixed_full",  ".mixed_full",  "::mixed_missing_i",  ".mixed_missing_i",
      "::mixed_seg",   ".mixed_seg"};
  if (name == nullptr) return;
  bool suffixed = false;
  for (const char *suffix : kSuffixes) suffixed = suffixed || StrEndsWith(name, suffix);
  if (!suffixed) return;
  const char *colons = strstr(name, "::");
  // The prefix ends at the first `::`, or at the last dot if there is none: `node_array::full`
  // gives `node_array`. A suffix has matched by now and each contains a separator, so one of the
  // two searches succeeds.
  const char *end = colons != nullptr ? colons : strrchr(name, '.');
  std::string prefix(name, static_cast<size_t>(end - name));
  auto match = [&prefix, env](RecordInfo *r) {
    return NameIs(RecordArrayPredName(r, env), prefix.c_str());
  };
  RecordInfo *record = FirstRecord(env->tables.structs, match);
  // Unions are searched only after the structs, so a struct wins if both have the same prefix.
  if (record == nullptr) record = FirstRecord(env->tables.unions, match);
  if (record != nullptr) RecordMarkArraysUsed(record);
}

// ---------------------------------------------------------------------------
// Checks and small helpers

void CheckMemoryUnrelatedSeps(const Assertion *assertion, SymbolEnv *env) {
  for (const SepList *n = assertion->sep_list; n != nullptr; n = n->next) {
    const Sep *sep = n->sep;
    // Each handled case uses `continue` to go on to the next atom, so control reaches the error
    // after the switch only for a tag that none of them covers.
    switch (static_cast<SepKind>(sep->tag)) {
      case SEP_DATA_AT:
        CheckUnrelated(sep->data_at.addr, env);
        CheckUnrelated(sep->data_at.value, env);
        continue;
      case SEP_UNDEF_DATA_AT:
        CheckUnrelated(sep->undef_data_at.addr, env);
        continue;
      case SEP_ARR:
        CheckUnrelated(sep->arr.addr, env);
        continue;
      case SEP_PRED:
        for (ExprValListNode *a = sep->pred.args != nullptr ? sep->pred.args->head : nullptr;
             a != nullptr; a = a->next) {
          CheckUnrelated(a->value, env);
        }
        continue;
    }
    FatalInternalError("CheckMemoryUnrelatedSeps: unknown atom tag %u", sep->tag);
  }
}

void CheckMemoryUnrelatedExprVal(const ExprVal *value, SymbolEnv *env) {
  if (value == nullptr) return;
  // Nested terms are checked by recursion through this callback. Applications are reported back as
  // a separate walk result and have their head and arguments examined below.
  auto visit = [env](const ExprVal *child) { CheckMemoryUnrelatedExprVal(child, env); };
  ExprValChildWalk walk = ExprValVisitChildren(value, visit);
  if (walk == EXPR_VAL_WALK_UNKNOWN) {
    FatalInternalError("CheckMemoryUnrelatedExprVal: unknown term tag %u", value->tag);
  }
  if (walk != EXPR_VAL_WALK_APP) return;
  if (value->app.ref.kind == LOGIC_REF_FREE) {
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(value->app.ref.value), env);
    // A head bound by a quantifier inside a proposition has no meaning outside it, so a memory
    // term must not mention it. LowerProp gives such variables this category; an id that is not
    // found is let through.
    if (var != nullptr && var->category == LOGIC_FORALL) ExpectedMemoryUnrelated();
  }
  for (ExprValListNode *a = value->app.args != nullptr ? value->app.args->head : nullptr;
       a != nullptr; a = a->next) {
    CheckMemoryUnrelatedExprVal(a->value, env);
  }
}

int32_t ParsedBinOpIsComparison(int32_t op) { return IsComparison(op) ? 1 : 0; }

// Covers the operators that SplitBranches breaks up. Implication and equivalence are a separate
// node kind and so are not included.
int32_t ParsedBinOpIsAssertionConnective(int32_t op) {
  return op == PBO_MUL || op == PBO_LAND || op == PBO_LOR ? 1 : 0;
}

void BinderGroupDropFreeVars(BinderGroup *group, SymbolEnv *env) {
  // Runs from the back because a removal shifts just the entries behind it: with three binders,
  // dropping index 1 leaves index 0 still to be visited in place. Testing i before subtracting
  // also keeps the unsigned index from wrapping on an empty group.
  for (size_t i = BinderGroupSize(group); i > 0; i--) {
    int32_t id = BinderGroupAt(group, i - 1)->id;
    LogicVar *var = EnvFindLogicVarById(id, env);
    if (var != nullptr && var->category == LOGIC_FREE) BinderGroupRemoveById(group, id);
  }
}
