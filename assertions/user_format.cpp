/*
 * Turns logic terms, propositions, heap atoms, assertions and function specifications back into
 * ParsedAssertion trees in the user's annotation syntax. The central idea is a map per assertion
 * from a logic variable's id to a replacement term: parameters, locals and the return value are
 * bound first, then cells whose contents are a bare existential, and the first binding of an id
 * wins. Propositions, function-pointer specifications and atoms are then rendered through that
 * map, which records the entries they used. Cells no one used are added as atoms at the end, so
 * that they don't vanish from the output. Existential binders are wrapped around the result, and
 * one simplification pass removes the address and dereference pairs that substitution leaves
 * behind. Names come from a PrintNameContext, which has to be prepared for every id before
 * rendering starts.
 */
#include "assertions/user_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "SymExec/Utility/OperatorTranser.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/print_names.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "assertions/user_format_internal.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "compiler/real_lit.h"
#include "frontend/annot_print.h"
#include "semantics/annot_ctype.h"
#include "semantics/annot_resolve.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace user_recon {

// ---- Reconstruction map ---------------------------------------------------------------

void ReconEntryRelease(void *value) {
  // Value destructor of the replacement map. The term and the dependency cells belong to the
  // entry; the entries those cells point to belong to the map and are released by it, and addr and
  // cell are borrowed from the assertion.
  auto *entry = static_cast<ReconEntry *>(value);
  if (entry == nullptr) return;
  ParsedAssertionFree(entry->term);
  for (ReconDep *d = entry->deps; d != nullptr;) {
    // The successor is read before the cell is freed.
    ReconDep *next = d->next;
    free(d);
    d = next;
  }
  free(entry);
}

// The zero fill leaves term, addr, cell and deps null and emitted at 0. ReconCollectCells also
// relies on it for sort_state, which must read as RECON_NEW on a fresh entry.
ReconEntry *ReconEntryNew() {
  auto *entry = static_cast<ReconEntry *>(xmalloc(sizeof(ReconEntry)));
  memset(static_cast<void *>(entry), 0, sizeof(ReconEntry));
  return entry;
}

ReconEntry *ReconFind(HashMap *map, int32_t id) {
  // A null map means that no replacements exist, so callers without an assertion around their term
  // can pass null.
  if (map == nullptr) return nullptr;
  return static_cast<ReconEntry *>(HashMapFind(map, IntToHashKey(id), nullptr));
}

void ReconAddDep(ReconEntry *entry, ReconEntry *dep) {
  for (ReconDep *d = entry->deps; d != nullptr; d = d->next) {
    // An address may mention one variable several times, as in p + i * i; the entry is still
    // linked once.
    if (d->entry == dep) return;
  }
  auto *cell = static_cast<ReconDep *>(xmalloc(sizeof(ReconDep)));
  cell->entry = dep;
  cell->next = entry->deps;
  entry->deps = cell;
}

// Marks the entry and, through its address, what it depends on; an entry
// already marked stops the walk, so cycles end.
void MarkEmitted(ReconEntry *entry) {
  // Entries made by ReconBindTerm start out marked, so the walk also ends at parameters, locals
  // and the return term.
  if (entry->emitted) return;
  entry->emitted = 1;
  for (ReconDep *d = entry->deps; d != nullptr; d = d->next) MarkEmitted(d->entry);
}

// ---- Small helpers -------------------------------------------------------------------------

PrintNameContext PlainContext() {
  // A context without a name map makes LogicVarUserName fall back to the names in the environment.
  PrintNameContext ctx;
  PrintNameContextInit(&ctx, nullptr, nullptr);
  return ctx;
}

// Tells prepared names from the fallback; a context may carry a scope and still have no map.
bool HasMap(const PrintNameContext *ctx) { return ctx != nullptr && ctx->map != nullptr; }

// Each caller passes a freshly allocated string and leaves it to the node.
ParsedAssertion *Var(char *name) { return ParsedAssertionVar(name); }

// Folds items to the left with null as the neutral element: joining a, b and c in turn gives (a op
// b) op c, and null if no item ever came. Both arguments are handed over to the result.
ParsedAssertion *Join(int32_t op, ParsedAssertion *acc, ParsedAssertion *item) {
  if (acc == nullptr) return item;
  if (item == nullptr) return acc;
  return ParsedAssertionBinary(op, acc, item);
}

bool ArgsEmpty(const ExprValList *args) { return args == nullptr || args->head == nullptr; }

// A logic variable on its own: a free reference applied to nothing.
bool IsBareVar(const ExprVal *e) {
  return e != nullptr && e->tag == EXPR_VAL_APP && e->app.ref.kind == LOGIC_REF_FREE &&
         ArgsEmpty(e->app.args);
}

// Reads the reference unchecked, so e must be an application whose head is a free reference. Its
// arguments don't matter here: CollectVarIds also calls this for applied variables.
int32_t BareVarId(const ExprVal *e) { return static_cast<int32_t>(LogicVarRefId(&e->app.ref)); }

bool IsExistentialId(int32_t id, Assertion *a, SymbolEnv *env) {
  // The assertion's own binder list is asked first; after that the category recorded in the
  // environment decides, which also covers a null assertion.
  if (a != nullptr && BinderGroupFindById(&a->exist_list, id) != nullptr) return true;
  const LogicVar *var = EnvFindLogicVarById(id, env);
  return var != nullptr &&
         (var->category == LOGIC_USER_EXISTS || var->category == LOGIC_GEN_EXISTS);
}

bool IsBareExistential(const ExprVal *e, Assertion *a, SymbolEnv *env) {
  return IsBareVar(e) && IsExistentialId(BareVarId(e), a, env);
}

bool IsArrayCType(CType *type) {
  // Aliases are resolved first, so a typedef of an array type counts as an array.
  CType *resolved = CTypeResolveAlias(type);
  return resolved != nullptr && resolved->tag == CTYPE_ARRAY;
}

// The binder's type written out: one reference for the caller.
Atype *CoreTypeToUserAtype(const CoreType *type, SymbolEnv *env, const PrintNameContext *ctx) {
  PolyType *poly = PolyTypeFromCoreType(type);
  Atype *annot = PolyTypeToAnnotType(poly, env);
  PolyTypeFree(poly);
  Atype *result = AtypeToUserAnnot(annot, env, ctx);
  // The rewritten type may be the very same object with one more reference, so this gives up the
  // intermediate reference without ending the result.
  AtypeRelease(annot);
  return result;
}

// Detaches the operand so that freeing the node afterwards leaves it alive; the caller becomes its
// owner.
ParsedAssertion *TakeOperand(ParsedAssertion *node) {
  ParsedAssertion *operand = node->operand;
  node->operand = nullptr;
  return operand;
}

// ---- Terms, propositions, atoms -----------------------------------------------------

ParsedAssertion *Term(const ExprVal *e, HashMap *map, int32_t emit, SymbolEnv *env,
                      const PrintNameContext *ctx);

// A bound reference prints by its binder's name. A free one prints as its replacement term if the
// map has one, otherwise by name. Arguments are applied one at a time, so f with a and b becomes
// (f a) b.
ParsedAssertion *LogicRef(LogicVarRef ref, const ExprValList *args, HashMap *map, int32_t emit,
                          SymbolEnv *env, const PrintNameContext *ctx) {
  ParsedAssertion *result = nullptr;
  if (ref.kind == LOGIC_REF_BOUND) {
    result = Var(xstrdup(PrintNameContextBoundValueName(ctx, ref)));
  } else {
    int32_t id = static_cast<int32_t>(LogicVarRefId(&ref));
    ReconEntry *entry = ReconFind(map, id);
    if (entry != nullptr && entry->term != nullptr) {
      // The entry keeps its term for later uses and frees it with the map, so each occurrence
      // needs a copy of its own.
      result = UserAnnotClone(entry->term);
      // Showing the replacement counts as showing the cell behind it, which keeps AssertionTree
      // from adding that cell again. With emit 0 the term is only being built or quoted and must
      // not count.
      if (emit) MarkEmitted(entry);
    } else {
      result = Var(LogicVarUserName(id, env, ctx));
    }
  }
  for (const ExprValListNode *n = args != nullptr ? args->head : nullptr; n != nullptr;
       n = n->next) {
    result = ParsedAssertionApply(result, Term(n->value, map, emit, env, ctx));
  }
  return result;
}

// Recursive translation of one term. The map and the emit flag are passed down unchanged, so a
// variable deep inside an address or an argument is replaced and counted like one at the top. A
// null term is fatal here, whereas a null proposition or atom has a neutral reading.
ParsedAssertion *Term(const ExprVal *e, HashMap *map, int32_t emit, SymbolEnv *env,
                      const PrintNameContext *ctx) {
  if (e == nullptr) FatalSyntaxError("cpu_exprval received NULL ExprVal");
  switch (static_cast<ExprValTag>(e->tag)) {
    case EXPR_VAL_CONST:
      return ParsedAssertionIntLiteral(e->const_value);
    case EXPR_VAL_FLOAT_CONST:
      return ParsedAssertionFloatLiteral(e->float_value);
    case EXPR_VAL_REAL_LIT:
      return ParsedAssertionRealLiteral(RealLitCopy(e->real));
    case EXPR_VAL_SIZEOF:
      // A sizeof is written as its number. The detour through uint32_t widens the size with zero
      // bits rather than with a copy of its sign.
      return ParsedAssertionIntLiteral(
          static_cast<uint64_t>(static_cast<uint32_t>(StoreCTypeSizeOf(e->size_type, env))));
    case EXPR_VAL_FIELD_ADDR: {
      const FieldInfo *field = EnvFindFieldById(e->field_addr.field_id, env);
      if (field == nullptr || field->name == nullptr) {
        FatalSyntaxError("Cannot print unknown field id %d.", e->field_addr.field_id);
      }
      ParsedAssertion *base = Term(e->field_addr.base, map, emit, env, ctx);
      // Written as the address of base->field. When the base is itself &s, UserAnnotSimplify later
      // turns &(&s)->f into &s.f.
      return ParsedAssertionAddressOf(ParsedAssertionArrow(base, xstrdup(field->name), nullptr));
    }
    case EXPR_VAL_PTR_OFFSET: {
      ParsedAssertion *base = Term(e->ptr_offset.base, map, emit, env, ctx);
      ParsedAssertion *index = Term(e->ptr_offset.index, map, emit, env, ctx);
      Nimbratype *element = StoreCTypeToNimbratype(e->ptr_offset.element);
      ParsedTypeName *type_name = NimbratypeToTypeName(element, env);
      // The intermediate type serves only to build the type name and is freed before the node is
      // made.
      NimbratypeFree(element);
      return ParsedAssertionPointerOffset(base, index, type_name);
    }
    case EXPR_VAL_UNOP: {
      int32_t op = 0;
      switch (e->unop.op) {
        case EXPR_UNOP_NEG:
          op = PUO_NEG;
          break;
        case EXPR_UNOP_BNOT:
          op = PUO_BNOT;
          break;
        case EXPR_UNOP_NOT:
          op = PUO_NOT;
          break;
        default:
          FatalSyntaxError("not unary expr operator: %d", e->unop.op);
      }
      return ParsedAssertionUnary(op, Term(e->unop.operand, map, emit, env, ctx));
    }
    case EXPR_VAL_BINOP: {
      int32_t op = static_cast<int32_t>(ExprBinOpToCBinOp(static_cast<uint32_t>(e->binop.op)));
      // C++ leaves the evaluation order of call arguments open; the local fixes it, so the left
      // operand is built before the right one.
      ParsedAssertion *left = Term(e->binop.left, map, emit, env, ctx);
      return ParsedAssertionBinary(op, left, Term(e->binop.right, map, emit, env, ctx));
    }
    case EXPR_VAL_APP:
      // The variable's head and its arguments both go through LogicRef, which is where
      // replacements happen.
      return LogicRef(e->app.ref, e->app.args, map, emit, env, ctx);
    case EXPR_VAL_INDEX: {
      ParsedAssertion *list = Term(e->index.list, map, emit, env, ctx);
      return ParsedAssertionIndex(list, Term(e->index.index, map, emit, env, ctx));
    }
    case EXPR_VAL_TIME_COST:
      return ParsedAssertionTimeCost();
    case EXPR_VAL_STRING_LIT:
      return ParsedAssertionStringLiteral(xstrdup(e->string_text != nullptr ? e->string_text : ""));
  }
  FatalInternalError("cpu_exprval: unknown term tag %u", e->tag);
}

// Uses the same map and emit flag as Term. A null proposition reads as true, the neutral element
// of the conjunction it would be joined into.
ParsedAssertion *PropTree(const Prop *prop, HashMap *map, int32_t emit, SymbolEnv *env,
                       const PrintNameContext *ctx) {
  if (prop == nullptr) return ParsedAssertionTrue();
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
      return ParsedAssertionTrue();
    case PROP_KIND_FALSE:
      return ParsedAssertionFalse();
    case PROP_KIND_UNARY:
      if (prop->unary.op != PROP_NOT) {
        FatalInternalError("PropToUserAnnot: unknown unary connective %d", prop->unary.op);
      }
      return ParsedAssertionUnary(PUO_NOT, PropTree(prop->unary.operand, map, emit, env, ctx));
    case PROP_KIND_BINARY: {
      // Both sides are built before the connective is looked at, since each valid connective needs
      // them in this order.
      ParsedAssertion *left = PropTree(prop->binary.left, map, emit, env, ctx);
      ParsedAssertion *right = PropTree(prop->binary.right, map, emit, env, ctx);
      switch (prop->binary.op) {
        case PROP_AND:
          return ParsedAssertionBinary(PBO_LAND, left, right);
        case PROP_OR:
          return ParsedAssertionBinary(PBO_LOR, left, right);
        case PROP_IMPLY:
          return ParsedAssertionConnective(0, left, right);
        case PROP_IFF:
          return ParsedAssertionConnective(1, left, right);
        default:
          break;
      }
      FatalInternalError("PropToUserAnnot: unknown binary connective %d", prop->binary.op);
    }
    case PROP_KIND_PTR: {
      const ExprVal *v = prop->ptr.term;
      switch (prop->ptr.op) {
        case PROP_NOT_NULL:
          return ParsedAssertionBinary(PBO_NE, Term(v, map, emit, env, ctx),
                                       ParsedAssertionIntLiteral(0));
        case PROP_IS_NULL:
          return ParsedAssertionBinary(PBO_EQ, Term(v, map, emit, env, ctx),
                                       ParsedAssertionIntLiteral(0));
        case PROP_MAYBE_NULL: {
          // The term is rendered twice on purpose: each comparison owns its operand, so the two
          // can't share one tree. For p the result is p == 0 || p != 0.
          ParsedAssertion *is_null = ParsedAssertionBinary(PBO_EQ, Term(v, map, emit, env, ctx),
                                                           ParsedAssertionIntLiteral(0));
          ParsedAssertion *not_null = ParsedAssertionBinary(PBO_NE, Term(v, map, emit, env, ctx),
                                                            ParsedAssertionIntLiteral(0));
          return ParsedAssertionBinary(PBO_LOR, is_null, not_null);
        }
        default:
          break;
      }
      FatalInternalError("PropToUserAnnot: unknown pointer test %d", prop->ptr.op);
    }
    case PROP_KIND_COMPARE: {
      int32_t op = 0;
      switch (prop->compare.op) {
        case PROP_LE:
          op = PBO_LE;
          break;
        case PROP_GE:
          op = PBO_GE;
          break;
        case PROP_LT:
          op = PBO_LT;
          break;
        case PROP_GT:
          op = PBO_GT;
          break;
        case PROP_EQ:
          op = PBO_EQ;
          break;
        case PROP_NEQ:
          op = PBO_NE;
          break;
        default:
          FatalInternalError("PropToUserAnnot: unknown comparison %d", prop->compare.op);
      }
      ParsedAssertion *left = Term(prop->compare.left, map, emit, env, ctx);
      return ParsedAssertionBinary(op, left, Term(prop->compare.right, map, emit, env, ctx));
    }
    case PROP_KIND_QUANT: {
      PrintNameContext inner;
      // The body is rendered in the inner context, where references to this binder find its fresh
      // name.
      PrintNameContextBind(&inner, ctx, &prop->quant.binder);
      ParsedAssertion *body = PropTree(prop->quant.body, map, emit, env, &inner);
      // The name is copied while the binder is still bound, because it belongs to the inner
      // context that the next line closes.
      char *name = xstrdup(inner.fresh_name);
      PrintNameContextUnbind(&inner);
      // The binder's type is written in the outer context: the binder isn't in scope in its own
      // type.
      Atype *type = CoreTypeToUserAtype(prop->quant.binder.type, env, ctx);
      int32_t quantifier = prop->quant.op == PROP_EXISTS ? PQ_EXISTS : PQ_FORALL;
      return ParsedAssertionQuantifier(quantifier, 0, name, nullptr, type, body);
    }
    case PROP_KIND_PRED:
      return LogicRef(prop->pred.ref, prop->pred.args, map, emit, env, ctx);
  }
  FatalInternalError("PropToUserAnnot: unknown proposition tag %u", prop->tag);
}

// Compares by structure, so two separately built copies of one address count as the same.
bool AddressShown(const std::vector<const ExprVal *> &shown, const ExprVal *addr) {
  for (const ExprVal *s : shown) {
    if (ExprValEqual(s, addr)) return true;
  }
  return false;
}

// Renders one heap atom. The first data cell at an address reads as an equation, *p == 1, and a
// later one at an equal address as a store of its value, so shown has to be shared by the atoms of
// one assertion and start out empty for the next.
ParsedAssertion *SepTree(const Sep *sep, std::vector<const ExprVal *> *shown, HashMap *map,
                      int32_t emit, SymbolEnv *env, const PrintNameContext *ctx) {
  if (sep == nullptr) return ParsedAssertionEmp();
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT: {
      const ExprVal *addr = sep->data_at.addr;
      const ExprVal *value = sep->data_at.value;
      ParsedAssertion *result = nullptr;
      if (AddressShown(*shown, addr)) {
        ParsedAssertion *pointer = Term(addr, map, emit, env, ctx);
        result = ParsedAssertionStore(nullptr, pointer, Term(value, map, emit, env, ctx));
      } else {
        // A value named by this very cell would read as itself: the
        // replacement is shown without counting as a use.
        int32_t value_emit = emit;
        // Take a cell p to v whose entry for v is *p: it prints as *p == *p, which still tells the
        // reader that the cell exists. If the entry got no term, the value prints by its name, as
        // in *p == v.
        if (IsBareVar(value)) {
          ReconEntry *entry = ReconFind(map, BareVarId(value));
          if (entry != nullptr && entry->cell != nullptr && entry->addr != nullptr &&
              ExprValEqual(entry->addr, addr)) {
            value_emit = 0;
          }
        }
        ParsedAssertion *cell = ParsedAssertionDeref(nullptr, Term(addr, map, emit, env, ctx));
        result = ParsedAssertionBinary(PBO_EQ, cell, Term(value, map, value_emit, env, ctx));
      }
      // Recorded after both forms, and for data cells alone: an array or an undefined cell at the
      // same address doesn't change how a data cell reads.
      shown->push_back(addr);
      return result;
    }
    case SEP_UNDEF_DATA_AT:
      return ParsedAssertionHasPermission(nullptr,
                                          Term(sep->undef_data_at.addr, map, emit, env, ctx));
    case SEP_ARR: {
      ParsedAssertion *pointer = Term(sep->arr.addr, map, emit, env, ctx);
      ParsedAssertion *length = Term(sep->arr.length, map, emit, env, ctx);
      return ParsedAssertionArr(pointer, nullptr, length, Term(sep->arr.value, map, emit, env, ctx));
    }
    case SEP_PRED:
      return LogicRef(sep->pred.ref, sep->pred.args, map, emit, env, ctx);
  }
  FatalInternalError("SepToUserAnnot: unknown separation tag %u", sep->tag);
}

// ---- Trees ----------------------------------------------------------------------------------

// The child slots of a node, for the walks below.
template <typename Node, typename Visit>
void ForEachChildSlot(Node *node, Visit &&visit) {
  // Slots are passed by reference, so a visitor may replace a child, as UserAnnotSimplify does.
  // Empty slots are passed too, and each visitor has to accept null. A child field missing from
  // this list would be skipped by simplification, the name search and the check for program
  // objects.
  visit(node->left);
  visit(node->right);
  visit(node->operand);
  visit(node->function);
  visit(node->argument);
  visit(node->index);
  visit(node->body);
  visit(node->pointer);
  visit(node->value);
  visit(node->length);
  visit(node->contents);
}

// Only program variables and the C operators over them: the address may
// name a C object, so the semantic passes can type it without meeting
// names they do not know.
bool OnlyProgramObjects(const ParsedAssertion *node, SymbolEnv *env) {
  if (node == nullptr) return true;
  switch (node->kind) {
    case PA_VAR:
      // Looked up by name, so a logic variable that was left unreplaced fails here unless a
      // program variable of that name is visible.
      return node->name != nullptr && EnvLookupProgVar(node->name, env) != nullptr;
    case PA_INT_LIT:
    case PA_SHADOW:
    case PA_ADDRESS_OF:
    case PA_DEREF:
    case PA_DOT:
    case PA_ARROW:
    case PA_INDEX:
    case PA_BINOP:
    case PA_UNOP:
      // These kinds say nothing against the address by themselves; their children decide below.
      break;
    default:
      // Other kinds, such as applications or quantifiers, are refused without looking at their
      // children.
      return false;
  }
  bool ok = true;
  ForEachChildSlot(node, [&](ParsedAssertion *child) {
    if (ok && child != nullptr) ok = OnlyProgramObjects(child, env);
  });
  return ok;
}

// Whether name resolution and C typing give the address an array type.
bool AddressHasArrayType(const ParsedAssertion *address, SymbolEnv *env) {
  // Works on a copy, because simplification, name resolution and typing change the tree and the
  // caller goes on to use the address as a replacement term. Simplifying first matters: &*a
  // becomes a, whose type can then be seen as an array.
  ParsedAssertion *copy = UserAnnotSimplify(ParsedAssertionCopy(address));
  bool result = false;
  if (OnlyProgramObjects(copy, env)) {
    ResolveAnnotationNames(copy, env);
    AsrtComputeCTypes(copy);
    result = copy->ctype != nullptr && IsArrayCType(copy->ctype);
  }
  ParsedAssertionFree(copy);
  return result;
}

// ---- One Assertion ------------------------------------------------------------------------

void BindParameters(HashMap *map, BinderGroup *params, const CTypeList *types, SymbolEnv *env,
                    const PrintNameContext *ctx) {
  // Binds each named parameter's logic variable to the parameter's own name. A null type list is
  // allowed and means that nothing is known about records; a list that is present must match the
  // binders one for one.
  size_t count = BinderGroupSize(params);
  if (types != nullptr) {
    size_t type_count = 0;
    for (const CTypeList *t = types; t != nullptr; t = t->next) ++type_count;
    if (type_count != count) {
      FatalSyntaxError("Function spec parameter bindings do not match its signature");
    }
  }
  const CTypeList *t = types;
  for (size_t i = 0; i < count; ++i) {
    const BinderDecl *decl = BinderGroupAt(params, i);
    CType *ctype = t != nullptr ? t->type : nullptr;
    // Advances before the unnamed binder is skipped, so that types and binders stay in step.
    if (t != nullptr) t = t->next;
    if (decl->name == nullptr) continue;
    ParsedAssertion *term = Var(LogicVarUserName(decl->id, env, ctx));
    // A record parameter's logic variable stands for the record's address, so it reads as &s. A
    // field address through it, &(&s)->f, then simplifies to &s.f.
    if (ctype != nullptr && CTypeIsRecord(ctype)) term = ParsedAssertionAddressOf(term);
    ReconBindTerm(map, decl->id, term);
  }
}

void ReconBindLocalAddresses(HashMap *map, Assertion *a, SymbolEnv *env) {
  // In the address view the values of the local bindings are the addresses of program variables. A
  // variable p bound to local x therefore reads as &x, and a data cell at p reads as x after
  // simplification.
  if (a->local_list != nullptr && LocalHasAsmBinding(a->local_list)) {
    FatalSymexecError("C assertion reconstruction does not support asm LOCAL bindings");
  }
  for (const LocalListEntry *e = a->local_list != nullptr ? a->local_list->head : nullptr;
       e != nullptr; e = e->next) {
    // Replacement works by variable id, so a binding to a compound term has nothing it could be
    // filed under.
    if (e->kind != T_LOCAL_PLAIN || !IsBareVar(e->value)) continue;
    ParsedAssertion *term = ProgVarToUserAnnot(e->id, env);
    const ProgVar *var = EnvFindProgVarById(e->id, env);
    // An array's name already denotes its address and takes no &. The lookup above needs no null
    // check: ProgVarToUserAnnot has stopped on an unknown id before this line.
    if (!IsArrayCType(var->ctype)) term = ParsedAssertionAddressOf(term);
    ReconBindTerm(map, BareVarId(e->value), term);
  }
}

void ReconBindLocalValues(HashMap *map, Assertion *a, SymbolEnv *env) {
  // In the value view the bound variable is the content of the local, so it reads as plain x where
  // the address view would give &x. Records are the exception and are bound by address.
  for (const LocalListEntry *e = a->local_list != nullptr ? a->local_list->head : nullptr;
       e != nullptr; e = e->next) {
    if (e->kind != T_LOCAL_PLAIN || !IsBareVar(e->value)) continue;
    const ProgVar *var = EnvFindProgVarById(e->id, env);
    if (var == nullptr) FatalSyntaxError("can not find program var id %u", e->id);
    ParsedAssertion *term = Var(xstrdup(var->name != nullptr ? var->name : ""));
    if (CTypeIsRecord(var->ctype)) term = ParsedAssertionAddressOf(term);
    ReconBindTerm(map, BareVarId(e->value), term);
  }
}

// Gathers the free variables of a term, heads of applications included. Bound references have no
// id to look up and are passed over, but their arguments are still searched. Repeated ids stay in
// the list; ReconAddDep drops them.
void CollectVarIds(const ExprVal *e, std::vector<int32_t> *ids) {
  if (e == nullptr) return;
  // The head of an application is a reference and not a child term, so applications are taken
  // apart here instead of by the general child visit.
  if (e->tag == EXPR_VAL_APP) {
    if (e->app.ref.kind == LOGIC_REF_FREE) ids->push_back(BareVarId(e));
    for (const ExprValListNode *n = e->app.args != nullptr ? e->app.args->head : nullptr;
         n != nullptr; n = n->next) {
      CollectVarIds(n->value, ids);
    }
    return;
  }
  ExprValVisitChildren(e, [&](const ExprVal *child) { CollectVarIds(child, ids); });
}

// Steps shared with the failure lines: the cells whose value is a bare
// existential get an entry, the entries are ordered after what their
// addresses mention, and each listed one gets its replacement term.
std::vector<ReconEntry *> ReconCollectCells(HashMap *map, Assertion *a, SymbolEnv *env,
                                            const PrintNameContext *ctx) {
  std::vector<ReconEntry *> fresh;
  for (SepList *n = a->sep_list; n != nullptr; n = n->next) {
    const Sep *sep = n->sep;
    if (sep == nullptr) continue;
    const ExprVal *value = nullptr;
    const ExprVal *addr = nullptr;
    if (sep->tag == SEP_DATA_AT) {
      value = sep->data_at.value;
      addr = sep->data_at.addr;
    } else if (sep->tag == SEP_ARR) {
      value = sep->arr.value;
      addr = sep->arr.addr;
    } else {
      continue;
    }
    // Only an existential may be explained by its cell. Replacing another variable, such as a
    // parameter, would hide what the cell says about it.
    if (!IsBareExistential(value, a, env)) continue;
    int32_t id = BareVarId(value);
    // Parameters, locals, the return term and earlier cells keep the id. A second cell with the
    // same value variable gets no entry and stays an ordinary atom, which keeps the equality
    // between the two cells visible.
    if (ReconFind(map, id) != nullptr) continue;
    ReconEntry *entry = ReconEntryNew();
    entry->addr = addr;
    entry->cell = sep;
    // The map owns the entry from here on; the vectors only borrow the pointer.
    HashMapInsert(map, IntToHashKey(id), entry);
    fresh.push_back(entry);
  }
  // Linking waits until every entry is in the map, because an address may mention a variable whose
  // cell comes later in the list.
  for (ReconEntry *entry : fresh) {
    std::vector<int32_t> ids;
    CollectVarIds(entry->addr, &ids);
    for (int32_t id : ids) {
      ReconEntry *dep = ReconFind(map, id);
      if (dep != nullptr) ReconAddDep(entry, dep);
    }
  }
  // Depth-first: an entry is listed after its dependencies; one that meets
  // a dependency still being visited closes a cycle and is not listed.
  std::vector<ReconEntry *> listed;
  // Suppose p is bound to &x and there are cells p to q and q to r. The entry for r depends on q,
  // so q is listed first with *&x, and r then gets **&x, which simplifies to *x. Entries from
  // ReconBindTerm are already RECON_DONE and are not visited.
  struct Visitor {
    std::vector<ReconEntry *> *listed;
    void Visit(ReconEntry *entry) {
      entry->sort_state = RECON_VISITING;
      bool cycle = false;
      for (ReconDep *d = entry->deps; d != nullptr; d = d->next) {
        if (d->entry->sort_state == RECON_VISITING) {
          // With cells u to v and v to u, visiting v reaches u, which finds v still open. So u is
          // left out and keeps its name, while v is listed and becomes *u; the second cell then
          // prints as **u == u.
          cycle = true;
        } else if (d->entry->sort_state == RECON_NEW) {
          Visit(d->entry);
        }
      }
      // Set for an entry on a cycle as well, so a later root doesn't visit it again.
      entry->sort_state = RECON_DONE;
      if (!cycle) listed->push_back(entry);
    }
  } visitor{&listed};
  for (ReconEntry *entry : fresh) {
    if (entry->sort_state == RECON_NEW) visitor.Visit(entry);
  }
  for (ReconEntry *entry : listed) {
    if (entry->term != nullptr) continue;
    // Emit is 0 because building a replacement shows nothing yet. If the replacement is shown
    // later, MarkEmitted reaches the entries its address used through the dependency links.
    ParsedAssertion *address = Term(entry->addr, map, 0, env, ctx);
    if (entry->cell->tag == SEP_DATA_AT) {
      entry->term = ParsedAssertionDeref(nullptr, address);
    } else if (AddressHasArrayType(address, env)) {
      entry->term = address;
    } else {
      ParsedAssertionFree(address);
    }
  }
  // Dependencies come before the entries that use them, and the entries remain the property of the
  // map.
  return listed;
}

// Tells whether a cell is represented by a replacement term, so that AssertionTree can hold its
// atom back.
bool IsShownByEntry(const Sep *sep, HashMap *map) {
  const ExprVal *value = nullptr;
  if (sep->tag == SEP_DATA_AT) {
    value = sep->data_at.value;
  } else if (sep->tag == SEP_ARR) {
    value = sep->arr.value;
  } else {
    return false;
  }
  if (!IsBareVar(value)) return false;
  const ReconEntry *entry = ReconFind(map, BareVarId(value));
  // Compares the cell itself, not its value: another cell with the same value variable isn't
  // covered by this entry and must still be printed.
  return entry != nullptr && entry->term != nullptr && entry->cell == sep;
}

// Binds the known names, collects the cells, renders the parts and wraps the binders. For local x
// at p, a cell p to v and the proposition v > 0, v becomes *&x; the output is just x > 0, with
// neither an atom for the cell nor a binder for v, if v has a builtin type.
ParsedAssertion *AssertionTree(int32_t view, const ExprVal *ret, Assertion *a,
                               BinderGroup *params, const CTypeList *param_types, SymbolEnv *env,
                               const PrintNameContext *ctx) {
  if (a == nullptr) return ParsedAssertionEmp();
  HashMap *map = ReconMapNew();
  BindParameters(map, params, param_types, env, ctx);
  if (view == USER_VIEW_ADDRESS) {
    ReconBindLocalAddresses(map, a, env);
  } else {
    ReconBindLocalValues(map, a, env);
  }
  bool ret_is_var = ret != nullptr && IsBareExistential(ret, a, env);
  // A return value that is a bare existential is replaced by the return keyword wherever it
  // occurs. This precedes the cell collection, so that a cell holding the same variable can't
  // claim it first.
  if (ret_is_var) ReconBindTerm(map, BareVarId(ret), ParsedAssertionReturn());
  std::vector<ReconEntry *> listed = ReconCollectCells(map, a, env, ctx);

  ParsedAssertion *props = nullptr;
  for (PropList *n = a->prop_list; n != nullptr; n = n->next) {
    props = Join(PBO_LAND, props, PropTree(n->prop, map, 1, env, ctx));
  }
  // A return value of any other form can't be substituted by id, so it is stated as an equation
  // among the propositions.
  if (ret != nullptr && !ret_is_var) {
    ParsedAssertion *equation =
        ParsedAssertionBinary(PBO_EQ, ParsedAssertionReturn(), Term(ret, map, 1, env, ctx));
    props = Join(PBO_LAND, props, equation);
  }
  ParsedAssertion *specs = nullptr;
  for (const FPSpecListNode *n = a->fp_spec_list != nullptr ? a->fp_spec_list->head : nullptr;
       n != nullptr; n = n->next) {
    specs = Join(PBO_LAND, specs, FPSpecToUserAnnot(n->spec, map, env, ctx));
  }
  std::vector<const ExprVal *> shown;
  ParsedAssertion *atoms = nullptr;
  for (SepList *n = a->sep_list; n != nullptr; n = n->next) {
    // Held back for now; the loop over listed decides whether the cell still has to be shown.
    if (n->sep != nullptr && IsShownByEntry(n->sep, map)) continue;
    atoms = Join(PBO_MUL, atoms, SepTree(n->sep, &shown, map, 1, env, ctx));
  }
  // Runs last because the emitted flags are final only after the propositions, specifications and
  // other atoms have been rendered. In the example above, without v > 0 nothing uses v, and the
  // cell comes out here as x == x.
  for (ReconEntry *entry : listed) {
    if (entry->term == nullptr || entry->cell == nullptr || entry->emitted) continue;
    // Marked before rendering, together with the entries its address depends on, so none of them
    // is added a second time later in this loop.
    MarkEmitted(entry);
    atoms = Join(PBO_MUL, atoms, SepTree(entry->cell, &shown, map, 1, env, ctx));
  }
  ParsedAssertion *tree = Join(PBO_LAND, Join(PBO_LAND, props, specs), atoms);
  // With no proposition, specification or atom, the assertion reads as the empty heap.
  if (tree == nullptr) tree = ParsedAssertionEmp();

  // Goes backwards, so that the first binder of the list ends up as the outermost quantifier.
  for (size_t i = BinderGroupSize(&a->exist_list); i > 0; --i) {
    const BinderDecl *decl = BinderGroupAt(&a->exist_list, i - 1);
    if (decl->sort != BINDER_TERM) continue;
    char *name = LogicVarUserName(decl->id, env, ctx);
    bool builtin = PolyTypeIsBuiltinBase(decl->type);
    // A variable of builtin type whose occurrences were all replaced needs no binder. The test
    // goes by printed name, so the name must come from the same context as the tree. Binders of
    // other types are kept with their type even when nothing mentions them.
    if (builtin && !UserAnnotMentionsName(tree, name)) {
      free(name);
      continue;
    }
    Atype *type = builtin ? nullptr : CoreTypeToUserAtype(decl->type, env, ctx);
    tree = ParsedAssertionQuantifier(PQ_EXISTS, 0, name, nullptr, type, tree);
  }
  // The tree holds clones of the replacement terms, so the map can go before the tree is returned.
  HashMapFree(map);
  return UserAnnotSimplify(tree);
}

// Runs print with a context over a map prepared by prepare when the caller
// gave none.
template <typename Prepare, typename Print>
auto WithNames(const PrintNameContext *ctx, SymbolEnv *env, Prepare &&prepare, Print &&print) {
  // With a map at hand, prepare isn't run: whoever made the map must have prepared the names print
  // needs.
  if (HasMap(ctx)) return print(ctx);
  PrintNameMap *map = PrintNameMapNew(env);
  prepare(map);
  PrintNameContext prepared;
  // The caller's scope is kept even though its map was missing, so bound references still find
  // their binders.
  PrintNameContextInit(&prepared, map, ctx != nullptr ? ctx->scope : nullptr);
  auto result = print(&prepared);
  PrintNameMapFree(map);
  return result;
}

void PrepareGroupIds(BinderGroup *group, PrintNameMap *map, SymbolEnv *env) {
  for (size_t i = 0; i < BinderGroupSize(group); ++i) {
    PreparePrintNameForId(BinderGroupAt(group, i)->id, map, env);
  }
}

// Goes through the whole list with one map before rendering starts, so that the branches draw
// their names from a common set.
void PrepareList(AssertionList *list, PrintNameMap *map, SymbolEnv *env) {
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    PrepareAssertionPrintNames(n->assertion, map, env);
  }
}

}  // namespace user_recon

using namespace user_recon;

// ---- Map -------------------------------------------------------------------------------------

HashMap *ReconMapNew() { return HashMapNew(IntKeyHash, IntKeyEqual, IntKeyNoFree, ReconEntryRelease); }

// Takes over the term in either case: it is stored, or freed when the id is already bound. The
// order of the binding calls is therefore a priority order.
void ReconBindTerm(HashMap *map, int32_t id, ParsedAssertion *term) {
  if (ReconFind(map, id) != nullptr) {
    ParsedAssertionFree(term);
    return;
  }
  ReconEntry *entry = ReconEntryNew();
  // These two marks keep the entry out of the cell machinery: the depth-first visit passes over
  // it, and it counts as shown, since there is no cell behind it to print.
  entry->sort_state = RECON_DONE;
  entry->emitted = 1;
  entry->term = term;
  HashMapInsert(map, IntToHashKey(id), entry);
}

// ---- Whole assertions ------------------------------------------------------------------------

ParsedAssertion *AssertionToUserAnnot(int32_t view, const ExprVal *ret, Assertion *assertion,
                                      BinderGroup *params, const CTypeList *param_types,
                                      SymbolEnv *env, const PrintNameContext *ctx) {
  // The prepare step covers the return term and the parameters as well as the assertion, because
  // AssertionTree asks for names from each of them.
  return WithNames(
      ctx, env,
      [&](PrintNameMap *map) {
        PrepareAssertionPrintNames(assertion, map, env);
        if (ret != nullptr) PrepareExprValPrintNames(ret, map, env);
        PrepareGroupIds(params, map, env);
      },
      [&](const PrintNameContext *names) {
        return AssertionTree(view, ret, assertion, params, param_types, env, names);
      });
}

ParsedAssertion *BranchesToUserAnnot(int32_t view, const ExprVal *ret, AssertionList *list,
                                     BinderGroup *params, const CTypeList *param_types,
                                     SymbolEnv *env, const PrintNameContext *ctx) {
  // Each branch is translated with a replacement map of its own, since the same variable may be
  // explained differently in another branch. Callers pass a context that already has a name map;
  // otherwise each branch would choose its names alone.
  std::vector<ParsedAssertion *> branches;
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    branches.push_back(
        AssertionToUserAnnot(view, ret, n->assertion, params, param_types, env, ctx));
  }
  if (branches.empty()) return ParsedAssertionEmp();
  ParsedAssertion *result = branches.back();
  // Nests to the right: for A, B and C the first step makes B || C and the second A || (B || C).
  for (size_t i = branches.size() - 1; i > 0; --i) {
    result = ParsedAssertionBinary(PBO_LOR, branches[i - 1], result);
  }
  return result;
}

ParsedAssertion *AssertionListToUserAnnotWith(int32_t view, const ExprVal *ret,
                                              AssertionList *list, SymbolEnv *env,
                                              const PrintNameContext *ctx) {
  // Prepares the names of the whole list up front, so the per-branch calls find a map and reuse
  // it.
  return WithNames(
      ctx, env,
      [&](PrintNameMap *map) {
        PrepareList(list, map, env);
        if (ret != nullptr) PrepareExprValPrintNames(ret, map, env);
      },
      [&](const PrintNameContext *names) {
        return BranchesToUserAnnot(view, ret, list, nullptr, nullptr, env, names);
      });
}

ParsedAssertion *AssertionListToUserAnnot(AssertionList *list, SymbolEnv *env) {
  return AssertionListToUserAnnotWith(USER_VIEW_ADDRESS, nullptr, list, env, nullptr);
}

ParsedAssertion *AssertionWithReturnToUserAnnot(Assertion *assertion, const ExprVal *ret,
                                                SymbolEnv *env) {
  // Uses the value view, where a local's binding is its content, so x in the result means the
  // value of x.
  return AssertionToUserAnnot(USER_VIEW_VALUE, ret, assertion, nullptr, nullptr, env, nullptr);
}

// ---- Specifications ---------------------------------------------------------------------------

void FuncSpecToUserAssertions(AssertionList *require, AssertionList *ensure, BinderGroup *params,
                              const CTypeList *param_types, BinderGroup *ret_group,
                              SymbolEnv *env, ParsedAssertion **require_out,
                              ParsedAssertion **ensure_out) {
  // The first return binder supplies the return term, and without one there is none. It is passed
  // to the postcondition alone, since a precondition can't speak of the result.
  ExprVal *ret = BinderGroupSize(ret_group) > 0
                     ? ExprValNewVar(BinderGroupAt(ret_group, 0)->id)
                     : nullptr;
  PrintNameMap *map = PrintNameMapNew(env);
  // Names for both halves go into one map, so a variable shared by pre- and postcondition prints
  // the same in both. A null half stays null in the output instead of turning into the empty heap.
  PrepareGroupIds(params, map, env);
  PrepareGroupIds(ret_group, map, env);
  PrepareList(require, map, env);
  PrepareList(ensure, map, env);
  PrintNameContext names;
  PrintNameContextInit(&names, map, nullptr);
  *require_out = require != nullptr ? BranchesToUserAnnot(USER_VIEW_VALUE, nullptr, require,
                                                          params, param_types, env, &names)
                                    : nullptr;
  *ensure_out = ensure != nullptr ? BranchesToUserAnnot(USER_VIEW_VALUE, ret, ensure, params,
                                                        param_types, env, &names)
                                  : nullptr;
  PrintNameMapFree(map);
  // The trees hold no reference to this term, so it can be freed once both are built.
  ExprValFree(ret);
}

ParsedFuncSpec *FuncSpecToParsedFuncSpec(const func_info *info, const FuncSpec *spec,
                                         SymbolEnv *env, ParsedVarDeclList **params_out,
                                         const PrintNameContext *ctx) {
  // Opens the closed specification into an instance with variables of its own, names them, and
  // builds the parameter list, the binders and the two conditions from that instance. The
  // signature supplies the C types that the specification lacks.
  if (info == nullptr || spec == nullptr) {
    FatalSyntaxError("Cannot print a function spec without its function signature");
  }
  if (info->result == nullptr) {
    FatalSyntaxError("Cannot print a function spec with a non-function signature");
  }
  FuncSpecInstance instance;
  FuncSpecInstantiate(&instance, spec, env);
  // A deep copy lets the instance add its names while staying clear of the ones the caller already
  // uses, and leaves the caller's map unchanged.
  PrintNameMap *map = HasMap(ctx) ? PrintNameMapDeepCopy(ctx->map) : PrintNameMapNew(env);
  // Every group and both conditions are prepared before the first name is asked for, since the
  // declarations, binders and conditions below must agree on them.
  PrepareGroupIds(&instance.type_group, map, env);
  PrepareGroupIds(&instance.with_group, map, env);
  PrepareGroupIds(&instance.param_group, map, env);
  PrepareGroupIds(&instance.return_group, map, env);
  PrepareList(instance.require, map, env);
  PrepareList(instance.ensure, map, env);
  if (instance.ret != nullptr) PrepareExprValPrintNames(instance.ret, map, env);
  PrintNameContext names;
  PrintNameContextInit(&names, map, ctx != nullptr ? ctx->scope : nullptr);

  // Parameter declarations are built on request only; a caller that passes null gets just the
  // specification.
  if (params_out != nullptr) {
    size_t count = BinderGroupSize(&instance.param_group);
    size_t type_count = 0;
    for (const CTypeList *t = info->params; t != nullptr; t = t->next) ++type_count;
    if (count != type_count) {
      FatalSyntaxError("Function spec parameter bindings do not match its signature");
    }
    std::vector<ParsedVarDecl *> decls;
    const CTypeList *t = info->params;
    // The count check above guarantees that t is not null for any index of this loop.
    for (size_t i = 0; i < count; ++i, t = t->next) {
      if (t->type == nullptr) FatalSyntaxError("Cannot print a malformed function parameter");
      ParsedVarDecl *decl = ParsedVarDeclNew(CTypeToTypeName(t->type, env));
      decl->name = LogicVarUserName(BinderGroupAt(&instance.param_group, i)->id, env, &names);
      decls.push_back(decl);
    }
    ParsedVarDeclList *list = ParsedVarDeclListNil();
    // Consing from the back restores the declaration order; the binder lists below are built the
    // same way.
    for (size_t i = decls.size(); i > 0; --i) list = ParsedVarDeclListCons(decls[i - 1], list);
    *params_out = list;
  }

  ParsedTypeBinder *type_binders = nullptr;
  for (size_t i = BinderGroupSize(&instance.type_group); i > 0; --i) {
    const BinderDecl *decl = BinderGroupAt(&instance.type_group, i - 1);
    type_binders = ParsedTypeBinderCons(LogicVarUserName(decl->id, env, &names),
                                        KindFromCoreKind(decl->kind), type_binders);
  }
  ParsedBinder *binders = nullptr;
  for (size_t i = BinderGroupSize(&instance.with_group); i > 0; --i) {
    const BinderDecl *decl = BinderGroupAt(&instance.with_group, i - 1);
    // A With variable that is also a parameter is already declared by the parameter list and would
    // otherwise be introduced twice.
    if (BinderGroupFindById(&instance.param_group, decl->id) != nullptr) continue;
    Atype *type = CoreTypeToUserAtype(decl->type, env, &names);
    char *name = LogicVarUserName(decl->id, env, &names);
    binders = ParsedBinderCons(name, type, binders);
    // Releases the reference CoreTypeToUserAtype gave out. The name, by contrast, is handed over
    // to the binder and isn't freed here.
    AtypeRelease(type);
  }
  // The return term of the instance: its return variable, or the opened
  // return expression, which would otherwise be lost.
  ParsedAssertion *require = BranchesToUserAnnot(USER_VIEW_VALUE, nullptr, instance.require,
                                                 &instance.param_group, info->params, env, &names);
  ParsedAssertion *ensure = BranchesToUserAnnot(USER_VIEW_VALUE, instance.ret, instance.ensure,
                                                &instance.param_group, info->params, env, &names);
  ParsedFuncSpec *result =
      ParsedFuncSpecNew(xstrdup(spec->name), xstrdup(spec->derived_by), type_binders, binders,
                        require, ensure, nullptr);
  // The map and the instance are freed only after both conditions are built, because rendering
  // reads names from the one and terms from the other.
  PrintNameMapFree(map);
  FuncSpecInstanceFree(&instance);
  return result;
}

ParsedAssertion *FPSpecToUserAnnot(const FPSpec *spec, HashMap *map, SymbolEnv *env,
                                   const PrintNameContext *ctx) {
  // Lives on this call's stack and stands in for a null context until the function returns.
  PrintNameContext plain = PlainContext();
  if (ctx == nullptr) ctx = &plain;
  if (spec != nullptr && spec->kind == FP_SPEC_PRED) {
    return LogicRef(spec->pred.ref, spec->pred.args, map, 1, env, ctx);
  }
  if (spec == nullptr || spec->kind != FP_SPEC_FUNC || spec->func.info == nullptr) {
    // A specification that is absent or has no function information constrains nothing, so it
    // reads as true, which is neutral in the conjunction AssertionTree builds.
    return ParsedAssertionTrue();
  }
  const func_info *info = spec->func.info;
  if (info->result == nullptr) {
    FatalSyntaxError("Function-pointer spec for `%s' has no function signature",
                     info->name != nullptr ? info->name : "<anonymous>");
  }
  if (info->specs == nullptr) FatalSyntaxError("Function-pointer specification has no assertion");
  // Rendered through the assertion's map with emit set, so a function pointer stored in a local or
  // a cell shows as that C expression and counts as a use.
  ParsedAssertion *address = Term(spec->func.addr, map, 1, env, ctx);
  ParsedVarDeclList *params = nullptr;
  // Uses the head of the specification list and also fetches the parameter declarations, named
  // like the variables in the conditions.
  ParsedFuncSpec *parsed = FuncSpecToParsedFuncSpec(info, info->specs, env, &params, ctx);
  // The parameters go into a function declarator around an empty identifier, which is then wrapped
  // by the result type to give an unnamed function type.
  ParsedTypeName *type_name = CTypeToTypeNameAround(
      info->result, ParsedDeclaratorFunction(ParsedDeclaratorIdent(nullptr), params), env);
  return ParsedAssertionSatisfies(address, type_name, parsed);
}

// ---- Pieces --------------------------------------------------------------------------------------

ParsedAssertion *cpu_exprval(const ExprVal *expr, HashMap *map, int32_t emit, SymbolEnv *env,
                             const PrintNameContext *ctx) {
  PrintNameContext plain = PlainContext();
  return Term(expr, map, emit, env, ctx != nullptr ? ctx : &plain);
}

ParsedAssertion *PropToUserAnnot(const Prop *prop, HashMap *map, int32_t emit, SymbolEnv *env,
                                 const PrintNameContext *ctx) {
  PrintNameContext plain = PlainContext();
  return PropTree(prop, map, emit, env, ctx != nullptr ? ctx : &plain);
}

ParsedAssertion *SepToUserAnnot(const Sep *sep, HashMap *map, int32_t emit, SymbolEnv *env,
                                const PrintNameContext *ctx) {
  PrintNameContext plain = PlainContext();
  // Starts out empty for a single atom, so a data cell comes out in its equation form here.
  std::vector<const ExprVal *> shown;
  return SepTree(sep, &shown, map, emit, env, ctx != nullptr ? ctx : &plain);
}

char *LogicVarUserName(int32_t id, SymbolEnv *env, const PrintNameContext *ctx) {
  // The result is a heap string that the caller frees or hands on. A prepared map decides the
  // name; the rules below apply only without one.
  if (HasMap(ctx)) return PrintNameOfId(id, env, ctx);
  const LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr || var->name == nullptr) {
    return xformat("_%u", static_cast<uint32_t>(id));
  }
  // Free, extern and separation-definition names stand as they are. The other categories can have
  // several variables of one name, so the id is appended: x with id 12 becomes x_12, and a
  // variable without a name becomes _12.
  switch (var->category) {
    case LOGIC_FREE:
    case LOGIC_EXTERN:
    case LOGIC_SEPDEF:
      return xstrdup(var->name);
    case LOGIC_USER_EXISTS:
    case LOGIC_GEN_EXISTS:
    case LOGIC_FORALL:
    case LOGIC_PROJ:
      break;
  }
  return xformat("%s_%u", var->name, static_cast<uint32_t>(id));
}

ParsedAssertion *ProgVarToUserAnnot(int32_t id, SymbolEnv *env) {
  ProgVar *var = EnvFindProgVarById(id, env);
  if (var == nullptr) FatalSyntaxError("can not find program var id %u", static_cast<uint32_t>(id));
  const char *name = var->name != nullptr ? var->name : "";
  // One `#` per declaration of the name that hides this one; none when the
  // declaration is not on the chain of visible ones.
  int32_t hidden = 0;
  bool found = false;
  if (var->name != nullptr) {
    int32_t steps = 0;
    // If an inner x hides an outer x, the walk starts at the inner one. The outer one is met after
    // 1 step and gets one shadow mark, the inner one after 0 steps and gets none. The step limit
    // bounds the walk.
    for (const ProgVar *v = EnvLookupProgVar(name, env); v != nullptr && steps < 1000000;
         v = v->shadowed, ++steps) {
      if (v == var) {
        found = true;
        hidden = steps;
        break;
      }
    }
  }
  ParsedAssertion *term = Var(xstrdup(name));
  if (!found) return term;
  for (int32_t i = 0; i < hidden; ++i) term = ParsedAssertionShadow(term);
  return term;
}

// Rewrites a logic type for display and returns one reference that the caller owns, whether the
// type was rebuilt or merely retained.
Atype *AtypeToUserAnnot(Atype *type, SymbolEnv *env, const PrintNameContext *ctx) {
  if (type == nullptr) return nullptr;
  switch (static_cast<AtypeTag>(type->tag)) {
    case ATYPE_CONST: {
      const atype *decl = type->cn.decl;
      // Real type constants stay shared. A declared name that isn't constant is a type variable,
      // and it is replaced by a quantified variable carrying its user name.
      if (decl == nullptr || decl->is_const) return AtypeRetain(type);
      char *name = LogicVarUserName(decl->id, env, ctx);
      Atype *var = AtypeNewQuantVarCopyName(name, KindRetain(decl->kind));
      free(name);
      return var;
    }
    case ATYPE_ARROW: {
      Atype *from = AtypeToUserAnnot(type->arrow.from, env, ctx);
      return AtypeNewArrow(from, AtypeToUserAnnot(type->arrow.to, env, ctx));
    }
    case ATYPE_APP: {
      Atype *function = AtypeToUserAnnot(type->app.function, env, ctx);
      return AtypeNewApp(function, AtypeToUserAnnot(type->app.argument, env, ctx));
    }
    case ATYPE_UVAR:
      // A solved unification variable is shown as its solution, an unsolved one as itself.
      if (type->binding != nullptr) return AtypeToUserAnnot(type->binding, env, ctx);
      return AtypeRetain(type);
    case ATYPE_QVAR:
    case ATYPE_BOUND:
      return AtypeRetain(type);
  }
  FatalInternalError("AtypeToUserAnnot: unknown logic type tag %u", type->tag);
}

// ---- Trees ----------------------------------------------------------------------------------------

ParsedAssertion *UserAnnotClone(const ParsedAssertion *node) {
  if (node == nullptr) return nullptr;
  // Guards the generic copy against a node whose kind lies outside the known range.
  if (node->kind < PA_INT_LIT || node->kind > PA_BRANCH_QUALIFIED) {
    FatalSyntaxError("Cannot clone unknown user assertion node.");
  }
  return ParsedAssertionCopy(node);
}

// A purely textual search that ignores quantifiers: a name bound again further inside still counts
// as mentioned. The effect is that AssertionTree may keep a binder it could have dropped.
bool UserAnnotMentionsName(const ParsedAssertion *node, const char *name) {
  if (node == nullptr || name == nullptr) return false;
  if (node->kind == PA_VAR && node->name != nullptr && std::strcmp(node->name, name) == 0) {
    return true;
  }
  bool found = false;
  ForEachChildSlot(node, [&](const ParsedAssertion *child) {
    if (!found) found = UserAnnotMentionsName(child, name);
  });
  return found;
}

// Consumes the tree and returns its replacement, which may be another node. Children come first;
// then the node itself is rewritten until nothing applies. Each rewrite removes at least one node,
// so the loop ends.
ParsedAssertion *UserAnnotSimplify(ParsedAssertion *node) {
  if (node == nullptr) return nullptr;
  ForEachChildSlot(node, [](ParsedAssertion *&child) { child = UserAnnotSimplify(child); });
  for (;;) {
    ParsedAssertion *operand = node->operand;
    if (operand == nullptr) return node;
    // Both *&e and &*e become e. A dereference with a type name is left alone, because cancelling
    // it would lose the type.
    if ((node->kind == PA_DEREF && node->type_name == nullptr && operand->kind == PA_ADDRESS_OF) ||
        (node->kind == PA_ADDRESS_OF && operand->kind == PA_DEREF &&
         operand->type_name == nullptr)) {
      // The inner term is detached first, since freeing the node frees the operand along with it.
      ParsedAssertion *inner = TakeOperand(operand);
      ParsedAssertionFree(node);
      node = inner;
      if (node == nullptr) return nullptr;
      continue;
    }
    // Turns (*p).f into p->f. The node is reused, and just the emptied dereference is freed.
    if (node->kind == PA_DOT && operand->kind == PA_DEREF && operand->type_name == nullptr) {
      node->kind = PA_ARROW;
      node->operand = TakeOperand(operand);
      ParsedAssertionFree(operand);
      continue;
    }
    // The counterpart for addresses: (&s)->f becomes s.f, as happens with record locals and
    // parameters that are bound by address.
    if (node->kind == PA_ARROW && operand->kind == PA_ADDRESS_OF) {
      node->kind = PA_DOT;
      node->operand = TakeOperand(operand);
      ParsedAssertionFree(operand);
      continue;
    }
    return node;
  }
}

// ---- Thin variants --------------------------------------------------------------------------------

ParsedAssertion *ExprValToUserAnnotPlain(const ExprVal *expr, SymbolEnv *env) {
  // Without a map no variable is replaced, so the emit flag has no effect, and the names follow
  // the environment rules of LogicVarUserName. The other Plain variants for propositions and atoms
  // work the same way.
  return cpu_exprval(expr, nullptr, 1, env, nullptr);
}
ParsedAssertion *PropToUserAnnotPlain(const Prop *prop, SymbolEnv *env) {
  return PropToUserAnnot(prop, nullptr, 1, env, nullptr);
}
ParsedAssertion *SepToUserAnnotPlain(const Sep *sep, SymbolEnv *env) {
  return SepToUserAnnot(sep, nullptr, 1, env, nullptr);
}
char *LogicVarUserNamePlain(int32_t id, SymbolEnv *env) {
  return LogicVarUserName(id, env, nullptr);
}
ParsedFuncSpec *FuncSpecToParsedFuncSpecPlain(const func_info *info, const FuncSpec *spec,
                                              SymbolEnv *env) {
  // No parameter declarations are returned, and the instance gets a new name map because there is
  // no caller context to copy.
  return FuncSpecToParsedFuncSpec(info, spec, env, nullptr, nullptr);
}
