// The statement dispatcher (see PSExec.h).
#include "SymExec/middle_end/PSExec.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/AssignExec.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/middle_end/InitExec.h"
#include "SymExec/middle_end/RecordCopy.h"
#include "SymExec/middle_end/RecordStorage.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "common/trace.h"
#include "frontend/partial_stmt.h"
#include "frontend/stmt_tree.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/stmt_check.h"
#include "strategy/array_builtin.h"

// Failed checks are reported under the location string given here, not under this file's own path.
#define PS_CHECK(cond) ORVO_CHECK_AT("SymExec/middle_end/SymExecutor", cond)

namespace {

// Built-in logic type of strings in the prelude.
constexpr uint32_t kAtypeString = 8;
// Built-in undefined array predicates of the prelude.
constexpr int32_t kUndefArrayFirst = 101;
// Both ends belong to the range: ExecStringInit skips ids below 101 and above 110, so 101 and 110
// match and 111 does not.
constexpr int32_t kUndefArrayLast = 110;

// For results the semantic checks should have left on the statement. Their absence is an internal
// error of the tool, so it does not go through FatalSymexecError, which the other refusals use.
[[noreturn]] void NotAnalysed(const char *what) {
  FatalInternalError("%s reached execution before semantic analysis.", what);
}

bool TraceOn() { return TraceEnabled() && !QuietOutput; }

// Detaches the branches from the record. The execution steps take the list over, and with the
// field cleared a later SymStateFree of the record cannot reach branches that now belong to
// someone else.
AssertionList *TakeNormal(SymState *state) {
  AssertionList *list = state->normal;
  state->normal = nullptr;
  return list;
}

// The post state of a step that produced branches: a new NORMAL state, the
// pre record freed.
SymState *NewPost(SymState *pre, AssertionList *branches) {
  // The branches must have left pre through TakeNormal before this call, as the record is freed
  // here together with whatever it still holds.
  SymStateFree(pre);
  return SymStateNewNormal(branches);
}

const char *BranchNameOf(const Assertion *a) { return a->branch_name; }

// A missing name equals only another missing name; the pointer comparison in the null case also
// keeps strcmp away from null.
bool SpecNameIs(const Assertion *a, const char *name) {
  if (a->spec_name == nullptr || name == nullptr) return a->spec_name == name;
  return strcmp(a->spec_name, name) == 0;
}

ExprVal *AddressOf(const ProgVar *var) { return ExprValNewVar(var->addr_id); }

// ---- Command statements -------------------------------------------------------------

int32_t ExecCommand(SymState *pre, SymState **post, PartialStmt *s, SymbolEnv *env, WitnessSet *w) {
  if (!s->checked || s->expr.exec == nullptr) NotAnalysed("simple statement");
  const CSimpleCommand *c = s->expr.exec;
  ExecOutcome out{};
  switch (c->t) {
    // Skip returns before TakeNormal and NewPost, so the same record, with its branches still
    // inside, becomes the post state and w stays empty.
    case C_Skip:
      *post = pre;
      return 1;
    case C_Assign:
      if (s->start_loc != nullptr) SetCurrentLocationFrom(s->start_loc);
      AssignExec(&out, c, TakeNormal(pre), env);
      break;
    case C_IncDec:
      IncDecExec(&out, c, TakeNormal(pre), env);
      break;
    case C_Eval:
      ExprCmdExec(&out, c->eval.expr, TakeNormal(pre), env);
      break;
    default:
      FatalInternalError("PSExec: unknown command kind %d", c->t);
  }
  *post = NewPost(pre, out.states);
  // The merge's result is ignored, which relies on the non-null w being extended in place. PSExec
  // checks w after the handler returns and then joins it to the caller's set.
  WitnessSetMerge(w, out.witnesses);
  return 1;
}

// ---- Return -----------------------------------------------------------------------------

int32_t ExecReturn(SymState *pre, SymState **post, PartialStmt *s, SymbolEnv *env, WitnessSet *w) {
  if (!s->checked) NotAnalysed("return");
  // Tells a plain return, which has neither expression, from one whose expression was parsed but
  // has no semantic result. Without this test the second would run as a return without a value.
  if (s->ret.expr != nullptr && s->ret.exec == nullptr) {
    FatalInternalError("return expression has no semantic result.");
  }
  const Cexpr *e = s->ret.exec;
  AssertionList *branches = TakeNormal(pre);
  ReturnStateList *returns = ReturnStateListEmpty();
  // A record is returned through storage, not as a stack value: one result variable r serves all
  // branches, undefined storage for it is added to each of them, and RecordCopyInit then fills
  // that storage from the expression. The storage has to be there before the copy, and the
  // returned value is a copy of r.
  if (e != nullptr && e->type != nullptr && NimbratypeIsRecord(e->type)) {
    ExprVal *r = RecordReturnVarNew(branches, env);
    for (AssertionList *n = branches; n != nullptr; n = n->next) {
      RecordUndefStorageAdd(n->assertion, r, e->type, env);
    }
    ExecOutcome out{};
    RecordCopyInit(&out, branches, r, e, e->type, env);
    WitnessSetMerge(w, out.witnesses);
    for (AssertionList *n = out.states; n != nullptr; n = n->next) {
      returns = ReturnStateListPrepend(n->assertion, ExprValDeepCopy(r), returns);
      // The assertion has moved into the return list; clearing the field leaves AssertionListFree
      // below with nothing but the nodes to free.
      n->assertion = nullptr;
    }
    AssertionListFree(out.states);
    ExprValFree(r);
  } else {
    // A return without an expression comes this way too, with e null; a state whose stack is empty
    // then yields a null value.
    CexprExecStateSet *set = ExprExecFromAssertions(branches, e, env);
    if (set != nullptr) {
      for (CexprExecState *st = set->states; st != nullptr; st = st->next) {
        // ReleaseStateTemps works on the whole set, so the first state with temporaries triggers
        // it and the search ends. It runs before the witnesses are merged and the values popped,
        // so what the release does to the set is included in both.
        if (st->temps != nullptr) {
          ReleaseStateTemps(set, env);
          break;
        }
      }
      WitnessSetMerge(w, set->witnesses);
      // Ownership has passed to w; without the reset, freeing the set below would reach the same
      // witnesses again. The assertion field of each state is cleared for the same reason.
      set->witnesses = nullptr;
      for (CexprExecState *st = set->states; st != nullptr; st = st->next) {
        ExprVal *value = st->stack != nullptr && !ExprValListIsEmpty(st->stack) ? StackPop(st) : nullptr;
        Assertion *a = st->assertion;
        st->assertion = nullptr;
        // Variables introduced while evaluating the expression become existentials of the returned
        // assertion. The value and the assertion may mention them, and the state that held the
        // binders is about to be freed.
        BinderGroupMerge(&a->exist_list, &st->binders);
        returns = ReturnStateListAppend(a, value, returns);
      }
      CexprExecStateSetFree(set);
    }
  }
  if (TraceOn()) {
    // The printer receives one state at a time: the node is cut from its successor for the call
    // and linked again afterwards, so the list is whole when the return group is built.
    for (ReturnStateList *r = returns; r != nullptr; r = r->next) {
      ReturnStateList *next = r->next;
      r->next = nullptr;
      PrintReturnStateByFormat(r, env);
      r->next = next;
    }
  }
  // The group gets its own copy of the names because the statement keeps its list and may be
  // executed again. Null stands for a return that names no scopes.
  StringList *scopes = s->ret.by_names != nullptr ? StringListCopy(s->ret.by_names) : nullptr;
  SymStateFree(pre);
  *post = SymStateNewWithVal(ReturnGroupNew(returns, scopes, ReturnGroupListEmpty()));
  // Zero, where the other steps in this file give 1: the post state holds return values and no
  // normal branches follow the statement.
  return 0;
}

// ---- Local declarations ---------------------------------------------------------------------

bool IsUnionType(CType *type) {
  // Aliases are resolved first, so a typedef that names a union is refused like the union itself.
  CType *t = CTypeResolveAlias(type);
  return t != nullptr && t->tag == CTYPE_UNION;
}

[[noreturn]] void LocalUnion() {
  FatalSymexecError(
      "Error: local union declaration is not supported in this phase. Please switch to manual "
      "annotation by pointer-based APIs first.");
}

// Binds the variable to the same address in every branch and declares the address variable as an
// existential there. Storage atoms added afterwards mention that address, so the callers do this
// first.
void BindEverywhere(AssertionList *branches, const ProgVar *var, const ExprVal *addr, SymbolEnv *env) {
  for (AssertionList *n = branches; n != nullptr; n = n->next) {
    LocalInsert(var->id, addr, n->assertion->local_list);
    AssertionDeclareExistVar(n->assertion, var->addr_id, env);
  }
}

int32_t ExecLocalDecl(SymState *pre, SymState **post, PartialStmt *s, SymbolEnv *env, WitnessSet *w) {
  if (!s->checked) NotAnalysed("declaration");
  auto *record = static_cast<StmtRuntimeRecord *>(s->exec_record);
  // The entries are built on the first execution and kept on the statement. Later executions, for
  // instance of a per-specification variant run again, reuse them until
  // PartialStmtRuntimeRecordsRelease clears exec_record.
  if (record == nullptr) {
    record = DeclRuntimeNew();
    for (PartialDeclList *d = s->decls.list; d != nullptr; d = d->next) {
      if (d->decl == nullptr) FatalInternalError("declaration has no semantic result.");
      ProgVar *var = d->decl->var;
      if (var == nullptr) FatalInternalError("local variable declaration was not resolved before execution");
      if (IsUnionType(var->ctype)) {
        // The record is not yet attached to the statement, so nothing else would free it before
        // the run ends.
        StmtRuntimeRecordFree(record);
        LocalUnion();
      }
      CVarEntry *entry = CVarEntryNewInit(var->id, nullptr, TransType(var->ctype), d->decl->init);
      // Entries go in front, so the execution loop below meets them in the reverse of
      // s->decls.list: a list d1, d2 is executed as d2, d1.
      record->decl.locals = CVarEntryListCons(entry, record->decl.locals);
    }
    s->exec_record = record;
  }
  PS_CHECK(record->kind == STMT_RUNTIME_DECL);
  AssertionList *branches = TakeNormal(pre);
  for (CVarEntryList *n = record->decl.locals; n != nullptr; n = n->next) {
    CVarEntry *entry = n->entry;
    ProgVar *var = EnvFindProgVarById(entry->id, env);
    if (var == nullptr) FatalInternalError("local variable declaration was not resolved before execution");
    if (IsUnionType(var->ctype)) LocalUnion();
    const Nimbratype *type = entry->type;
    ExprVal *addr = AddressOf(var);
    if (type->t == NT_ARRAY) {
      // One array dimension is supported: int a[4] has a non-array element and passes, int a[2][3]
      // has an array as its element and ends the run.
      if (type->array.element->t == NT_ARRAY) {
        FatalSymexecError(
            "Error: multidimensional local array declarations are not supported until dedicated "
            "predicates are available");
      }
      BindEverywhere(branches, var, addr, env);
      if (entry->init == nullptr) {
        for (AssertionList *b = branches; b != nullptr; b = b->next) {
          ArrayUndefStorageAdd(b->assertion, addr, type, env);
        }
      } else {
        ExecOutcome out{};
        AggregateInitExec(&out, branches, addr, type, entry->init, env);
        // The initializer consumes the old list and may change the number of branches, so the
        // declarators that follow must go on from its states.
        branches = out.states;
        WitnessSetMerge(w, out.witnesses);
      }
    } else if (type->t == NT_STRUCT || type->t == NT_UNION) {
      BindEverywhere(branches, var, addr, env);
      if (entry->init == nullptr) {
        for (AssertionList *b = branches; b != nullptr; b = b->next) {
          RecordUndefStorageAdd(b->assertion, addr, type, env);
        }
      } else {
        // Any branch would do, since BindEverywhere has just bound the same address in all of
        // them; the first is read. The address is copied because the branches, and the binding
        // inside them, are handed over to the initializer below.
        ExprVal *bound = branches != nullptr ? LocalFind(var->id, branches->assertion->local_list) : nullptr;
        if (bound == nullptr) FatalSymexecError("record initializer: local address not found");
        ExprVal *dst = ExprValDeepCopy(bound);
        ExecOutcome out{};
        // A single expression copies an existing record, a braced list sets the parts one by one.
        // For the copy, undefined storage is added to the branches here and then overwritten;
        // AggregateInitExec receives the branches without such storage.
        if (entry->init->kind == PI_EXPR) {
          ParsedExpr *e = entry->init->expr;
          if (e == nullptr || e->type == nullptr) NotAnalysed("initializer");
          Cexpr *value = ParsedExprToCexpr(e, env);
          if (value->type == nullptr || !NimbratypeIsRecord(value->type)) {
            CexprFree(value);
            FatalSymexecError("record initializer requires a record expression");
          }
          for (AssertionList *b = branches; b != nullptr; b = b->next) {
            RecordUndefStorageAdd(b->assertion, dst, type, env);
          }
          RecordCopyInit(&out, branches, dst, value, type, env);
          CexprFree(value);
        } else {
          AggregateInitExec(&out, branches, dst, type, entry->init, env);
        }
        ExprValFree(dst);
        branches = out.states;
        WitnessSetMerge(w, out.witnesses);
      }
    } else {
      // Scalars and pointers: the variable gets its address and one cell of undefined data of its
      // type. The address and type are copied per branch because each branch owns its atoms.
      if (entry->value != nullptr) FatalSymexecError("not supported: vardef with expr");
      for (AssertionList *b = branches; b != nullptr; b = b->next) {
        if (TraceOn()) {
          TraceLine("Insert local variable %s:%d with address id %d", var->name != nullptr ? var->name : "",
                    var->id, var->addr_id);
        }
        LocalInsert(var->id, addr, b->assertion->local_list);
        AssertionDeclareExistVar(b->assertion, var->addr_id, env);
        b->assertion->sep_list = SepListPrepend(
            SepNewUndefDataAt(ExprValDeepCopy(addr), NimbratypeDeepCopy(type)), b->assertion->sep_list);
      }
    }
    ExprValFree(addr);
    // The scope list has to exist before a declaration runs. The entry joins it after the storage
    // is in place, so it stands for a variable the branches already contain.
    if (env->exec_scopes == nullptr) FatalInternalError("declaration executed without execution state scope.");
    env->exec_scopes->locals = CVarEntryListCons(entry, env->exec_scopes->locals);
  }
  record->decl.executed = 1;
  *post = NewPost(pre, branches);
  return 1;
}

// ---- Typedefs, string initialisation ----------------------------------------------------------

int32_t ExecTypedef(SymState *pre, SymState **post, PartialStmt *s) {
  if (!s->checked) NotAnalysed("typedef");
  // A typedef changes no state. The loop merely makes sure that semantic analysis bound each
  // declared alias, and the pre record is passed on as it is.
  for (PartialDeclList *d = s->decls.list; d != nullptr; d = d->next) {
    if (d->decl == nullptr || d->decl->alias == nullptr) FatalInternalError("typedef has no semantic result.");
  }
  *post = pre;
  return 1;
}

// Gives -1 for a name the environment lacks. ExecStringInit tests for this before each rewrite, so
// a missing library symbol switches off the atoms that need it and leaves the others.
int32_t SymbolId(const char *name, SymbolEnv *env) {
  LogicVar *var = EnvLookupLogicVar(name, env);
  return var != nullptr ? var->id : -1;
}

// The type argument list with the string type as its one element, needed by both cons and nil so
// that the list they build is a list of strings.
PolyTypeList *StringType() {
  return PolyTypeListAppend(PolyTypeApp(kAtypeString, PolyTypeListNew()), PolyTypeListNew());
}

// Null arguments are left out: Args2(x, nullptr) gives a list of one, which is how a function of
// one argument is applied below. The list takes over the expressions passed in.
ExprValList *Args2(ExprVal *a, ExprVal *b) {
  ExprValList *args = ExprValListNew();
  if (a != nullptr) args = ExprValListAppend(a, args);
  if (b != nullptr) args = ExprValListAppend(b, args);
  return args;
}

bool IsPredOf(const Sep *sep, int32_t id) {
  return sep->tag == SEP_PRED && sep->pred.ref.kind == LOGIC_REF_FREE &&
         static_cast<int32_t>(sep->pred.ref.value) == id;
}

const ExprVal *FirstArg(const Sep *sep) {
  if (sep->pred.args == nullptr || sep->pred.args->head == nullptr) return nullptr;
  return sep->pred.args->head->value;
}

// A free reference applied to nothing, neither values nor types. ExecStringInit relies on this
// form when it reuses g's reference as the head of a new application.
bool IsPlainVar(const ExprVal *e) {
  return e != nullptr && e->tag == EXPR_VAL_APP && e->app.ref.kind == LOGIC_REF_FREE &&
         ExprValListIsEmpty(e->app.args) && PolyTypeListIsEmpty(e->app.type_args);
}

int32_t ExecStringInit(SymState *pre, SymState **post, PartialStmt *s, SymbolEnv *env) {
  if (!s->checked) NotAnalysed("string initializer");
  const char *name = s->string_init.name != nullptr ? s->string_init.name : "";
  ProgVar *var = EnvLookupProgVar(name, env);
  if (var == nullptr) FatalSymexecError("StringInit: variable %s not found", name);
  const ParsedExpr *lit = s->string_init.init;
  // The checks convert the literal to the array's pointer type.
  while (lit != nullptr && (lit->kind == PE_CAST || lit->kind == PE_ADDRESS_OF || lit->kind == PE_INDEX)) {
    if (lit->kind == PE_CAST) lit = lit->cast.operand;
    else if (lit->kind == PE_ADDRESS_OF) lit = lit->operand.operand;
    else lit = lit->index.array;
  }
  if (lit == nullptr || lit->kind != PE_STRING_LIT) FatalSymexecError("StringInit: expected string literal");
  const char *text = lit->text.text != nullptr ? lit->text.text : "";
  Nimbratype *type = TransType(var->ctype);
  // Anything that is not an array gets -1, which slips past the length test below and is then
  // refused by the element type test.
  int64_t n = type->t == NT_ARRAY ? type->array.length : -1;
  int64_t len = static_cast<int64_t>(strlen(text));
  AssertionList *branches = TakeNormal(pre);
  // The CharArray family holds signed 8-bit values and StringToList gives
  // bytes 0-255: only arrays of char whose bytes all read back the same
  // under both are modelled, anything else is refused, saying which form.
  bool char_array = type->t == NT_ARRAY && type->array.element->t == NT_INT8 &&
                    !type->array.element->is_unsigned;
  bool ascii = true;
  for (const char *p = text; *p != '\0'; p++) {
    if (static_cast<unsigned char>(*p) >= 128) ascii = false;
  }
  const char *refused = nullptr;
  // The terminating zero may be missing but no character may: "abc" has length 3, so char s[3]
  // passes and char s[2] is refused. This test comes first and adds no detail to the message; the
  // later ones name the unsupported form.
  if (n >= 0 && n < len && branches != nullptr) {
    refused = "";
  } else if (!char_array) {
    refused = type->t == NT_ARRAY && type->array.element->t == NT_INT8
                  ? ": a string literal as the initialiser of an unsigned char array is not supported"
                  : ": a string literal as the initialiser of an array whose elements are not char "
                    "is not supported";
  } else if (!ascii) {
    refused = ": a string literal with a byte above 127 (\\x80 to \\xff) as the initialiser of a "
              "char array is not supported";
  }
  NimbratypeFree(type);
  if (refused != nullptr) {
    AssertionListFree(branches);
    FatalSymexecError("Invalid char array initialization%s", refused);
  }
  // The symbols are looked up once, before the loop, as they are the same for all branches.
  int32_t store = SymbolId("store_stringLit", env);
  int32_t global = SymbolId("GlobalStrings", env);
  int32_t to_list = SymbolId("StringToList", env);
  int32_t full = SymbolId("CharArray.full", env);
  int32_t missing = SymbolId("GlobalStrings_missing", env);
  int32_t cons = SymbolId("cons", env);
  int32_t nil = SymbolId("nil", env);
  ExprVal *addr = AddressOf(var);
  for (AssertionList *b = branches; b != nullptr; b = b->next) {
    Assertion *a = b->assertion;
    SepList *g_node = nullptr;
    if (global >= 0) {
      for (SepList *m = a->sep_list; m != nullptr; m = m->next) {
        // Takes the first GlobalStrings atom whose argument is a plain variable. An atom over a
        // compound term is passed over, because its argument could not serve as a function head.
        if (IsPredOf(m->sep, global) && IsPlainVar(FirstArg(m->sep))) {
          g_node = m;
          break;
        }
      }
    }
    // A copy, since the atom that holds the original argument is removed further down while g is
    // still needed for the new atoms.
    ExprVal *g = g_node != nullptr ? ExprValDeepCopy(FirstArg(g_node->sep)) : nullptr;
    SepList *fresh = nullptr;
    if (full >= 0 && to_list >= 0) {
      // Looks for the undefined array atom at this variable's address and replaces it with the
      // filled one. For char s[4] = "abc" the new atom is CharArray.full(addr, 4,
      // StringToList("abc", 4)). A branch without such an atom gets no full atom.
      for (SepList *m = a->sep_list; m != nullptr; m = m->next) {
        Sep *sep = m->sep;
        if (sep->tag != SEP_PRED || sep->pred.ref.kind != LOGIC_REF_FREE) continue;
        int32_t id = static_cast<int32_t>(sep->pred.ref.value);
        if (id < kUndefArrayFirst || id > kUndefArrayLast) continue;
        if (!ExprValEqual(FirstArg(sep), addr)) continue;
        // Removing the node invalidates m, so the loop must end in this round; the break below
        // sees to that before m->next would be read.
        a->sep_list = SepListRemove(m, a->sep_list);
        ExprVal *list = ExprValNewApp(to_list, PolyTypeListNew(),
                                      Args2(ExprValNewStringLit(text), ExprValNewConst(static_cast<uint64_t>(n))));
        ExprValList *args = Args2(ExprValDeepCopy(addr), ExprValNewConst(static_cast<uint64_t>(n)));
        args = ExprValListAppend(list, args);
        fresh = SepListPrepend(SepNewPred(full, PolyTypeListNew(), args), fresh);
        break;
      }
    }
    // GlobalStrings(g) becomes GlobalStrings_missing(g, cons(text, nil)): the literal is taken out
    // of the global strings because its own cell is stated separately below. When one of the
    // symbols is absent the atom stays as it was.
    if (g != nullptr && missing >= 0 && cons >= 0 && nil >= 0) {
      a->sep_list = SepListRemove(g_node, a->sep_list);
      ExprVal *tail = ExprValNewApp(nil, StringType(), ExprValListNew());
      ExprVal *list = ExprValNewApp(cons, StringType(), Args2(ExprValNewStringLit(text), tail));
      fresh = SepListPrepend(SepNewPred(missing, PolyTypeListNew(), Args2(ExprValDeepCopy(g), list)), fresh);
    }
    if (g != nullptr && store >= 0) {
      // g maps a literal to its address, so the place of this one is g applied to the text, and
      // the atom reads store_stringLit(g(text), text). With all three atoms built, fresh holds
      // them in the order store, missing, full.
      ExprVal *where = ExprValNewRefApp(g->app.ref, PolyTypeListNew(), Args2(ExprValNewStringLit(text), nullptr));
      fresh = SepListPrepend(SepNewPred(store, PolyTypeListNew(), Args2(where, ExprValNewStringLit(text))), fresh);
    }
    ExprValFree(g);
    // New atoms go in front.
    a->sep_list = SepListConcat(fresh, a->sep_list);
  }
  // The declaration marked the char texts; a read may follow at once.
  loadTriggeredArrayStrategies(env);
  ExprValFree(addr);
  *post = NewPost(pre, branches);
  return 1;
}

// ---- Per-specification variants --------------------------------------------------------------

bool BranchAccepted(const PartialStmt *s, const Assertion *a) {
  // The selector index is used as a yes or no answer here: zero means that no selector accepts the
  // branch name.
  return InvCaseSelectorIndex(BranchNameOf(a), s->branch_selectors) != 0;
}

// Runs on the complete branch list, before ExecVariants splits it. A single variant sees the
// branches of one specification, so it could notice neither a target that exists nowhere nor a
// join across specifications.
void CheckVariantTargets(const PartialStmt *s, const AssertionList *branches) {
  if (s->kind == PS_GIVEN && s->given.branch_selectors != nullptr) {
    bool found = false;
    for (const AssertionList *n = branches; n != nullptr && !found; n = n->next) {
      found = NameFilterAccepts(s->spec_selectors, n->assertion->spec_name) &&
              InvCaseSelectorIndex(BranchNameOf(n->assertion), s->given.branch_selectors) != 0;
    }
    if (!found) FatalSymexecError("Given target branch does not exist");
  }
  if (s->kind == PS_BRANCH_JOIN) {
    const char *shared = nullptr;
    bool any = false;
    for (const AssertionList *n = branches; n != nullptr; n = n->next) {
      const Assertion *a = n->assertion;
      // Branches outside the statement's own filters, or not named by the join, do not take part
      // and may belong to another specification.
      if (!NameFilterAccepts(s->spec_selectors, a->spec_name) || !BranchAccepted(s, a)) continue;
      if (s->branch_join.names != nullptr && InvCaseSelectorIndex(BranchNameOf(a), s->branch_join.names) == 0) {
        continue;
      }
      if (!any) {
        shared = a->spec_name;
        any = true;
        continue;
      }
      // Two missing names count as the same specification; a missing and a present one differ.
      bool same = (shared == nullptr || a->spec_name == nullptr) ? shared == a->spec_name
                                                                 : strcmp(shared, a->spec_name) == 0;
      if (!same) {
        if (s->branch_join.plain) {
          FatalSymexecError("selected branches from different function specifications cannot be joined");
        }
        FatalSymexecError("cannot merge states from different function specifications");
      }
    }
  }
}

// Deals the branches out to the statement's copies by specification name and runs each copy on its
// share. With branches f1, g1, f2 and copies for g and then f, the first round takes g1 and keeps
// f1, f2, the second takes both; the result is g1', f1', f2'. Results are kept apart from rest, so
// no later copy executes them again.
int32_t ExecVariants(SymState *pre, SymState **post, PartialStmt *s, SymbolEnv *env, WitnessSet **wc) {
  CheckVariantTargets(s, pre->normal);
  AssertionList *rest = TakeNormal(pre);
  AssertionList *results = nullptr;
  for (PartialStmt *variant = s->spec_copies; variant != nullptr; variant = variant->next) {
    AssertionList *taken = nullptr;
    AssertionList *kept = nullptr;
    while (rest != nullptr) {
      AssertionList *n = rest;
      rest = rest->next;
      n->next = nullptr;
      if (SpecNameIs(n->assertion, variant->spec_name) && BranchAccepted(s, n->assertion)) {
        taken = AssertionListConcat(taken, n);
      } else {
        kept = AssertionListConcat(kept, n);
      }
    }
    rest = kept;
    // A copy without branches is skipped and not executed on an empty state.
    if (taken == nullptr) continue;
    SymState *out = nullptr;
    // The caller's witness set goes straight through: the nested PSExec checks the copy's own
    // witnesses and merges them into it.
    PSExec(SymStateNewNormal(taken), &out, variant, env, wc);
    if (out != nullptr) {
      // A variant ends like its statement: a return would leave a WITH_VAL
      // state that cannot be put next to the other branches.
      PS_CHECK(out->t == NORMAL);
      results = AssertionListConcat(results, TakeNormal(out));
      SymStateFree(out);
    }
  }
  // Branches that no copy took follow the results unchanged. The pre record is reused as the post
  // state, which works because its list was taken out above.
  pre->normal = AssertionListConcat(results, rest);
  *post = pre;
  return 1;
}

// ---- The given check -----------------------------------------------------------------------------

struct MentionScan {
  const IdList *ids;
  Assertion *state;
  bool violated;
};

// Mentioning a given variable is allowed in a branch that lists it among its given_vars. With id 7
// in ids, a branch that holds 7 there may use it, while a branch that does not sets the flag on
// the first term containing it.
void ExprValMentionsIds(ExprVal *term, void *data) {
  auto *scan = static_cast<MentionScan *>(data);
  for (const IdList *i = scan->ids; i != nullptr; i = i->next) {
    ExprVal *var = ExprValNewVar(static_cast<int32_t>(i->id));
    bool mentions = ExprValContains(term, var);
    ExprValFree(var);
    if (mentions && BinderGroupFindById(&scan->state->given_vars, static_cast<int32_t>(i->id)) == nullptr) {
      scan->violated = true;
    }
  }
}

bool KindChecksGiven(int32_t kind) { return kind == PS_INV || kind == PS_ASSERT || kind == PS_WHICH_IMPLIES; }

// ---- Trace ------------------------------------------------------------------------------------

void TraceState(const char *title, const SymState *state, SymbolEnv *env) {
  TraceLine("%s", title);
  TraceBlockOwned("text", SymStateToString(state, env));
}

}  // namespace

// ---- Runtime records ---------------------------------------------------------------------------

namespace {

// The zero fill matters: the constructors set little beyond the kind, so the list of locals, the
// unmatched branches and the executed mark start out as null or 0.
StmtRuntimeRecord *RecordAlloc() {
  auto *r = static_cast<StmtRuntimeRecord *>(xmalloc(sizeof(StmtRuntimeRecord)));
  memset(r, 0, sizeof(StmtRuntimeRecord));
  return r;
}

}  // namespace

StmtRuntimeRecord *DeclRuntimeNew() {
  auto *r = RecordAlloc();
  r->kind = STMT_RUNTIME_DECL;
  return r;
}

// The record takes the cases over; StmtRuntimeRecordFree releases them along with any unmatched
// branches still stored.
StmtRuntimeRecord *InvariantRuntimeNew(InvCase *cases) {
  auto *r = RecordAlloc();
  r->kind = STMT_RUNTIME_INVARIANT;
  r->invariant.cases = cases;
  return r;
}

StmtRuntimeRecord *AssertRuntimeNew(InvCase *cases) {
  auto *r = RecordAlloc();
  r->kind = STMT_RUNTIME_ASSERT;
  r->assert_cases = cases;
  return r;
}

// The kind decides which fields are valid and therefore what is freed. A new record kind needs a
// case here, otherwise releasing it ends the run.
void StmtRuntimeRecordFree(StmtRuntimeRecord *record) {
  if (record == nullptr) return;
  switch (static_cast<StmtRuntimeKind>(record->kind)) {
    case STMT_RUNTIME_DECL:
      CVarEntryListFree(record->decl.locals);
      free(record);
      return;
    case STMT_RUNTIME_INVARIANT:
      InvCaseListFree(record->invariant.cases);
      AssertionListFree(record->invariant.unmatched);
      free(record);
      return;
    case STMT_RUNTIME_ASSERT:
      InvCaseListFree(record->assert_cases);
      free(record);
      return;
  }
  FatalInternalError("StmtRuntimeRecordFree: unknown record kind %d", record->kind);
}

// Moves the unmatched branches out, so a second call gets an empty state. A missing statement,
// another statement kind, or an invariant not yet executed also gives the empty state, never null.
SymState *InvariantTakeUnmatched(PartialStmt *stmt) {
  if (stmt == nullptr || stmt->kind != PS_INV || stmt->exec_record == nullptr) return SymStateEmpty();
  auto *r = static_cast<StmtRuntimeRecord *>(stmt->exec_record);
  if (r->kind != STMT_RUNTIME_INVARIANT || r->invariant.unmatched == nullptr) return SymStateEmpty();
  AssertionList *list = r->invariant.unmatched;
  r->invariant.unmatched = nullptr;
  return SymStateNewNormal(list);
}

void PartialStmtRuntimeRecordsRelease(PartialStmt *stmt) {
  if (stmt == nullptr) return;
  StmtRuntimeRecordFree(static_cast<StmtRuntimeRecord *>(stmt->exec_record));
  // Clearing the pointer allows a repeated release and makes the next execution of a declaration
  // build its record anew.
  stmt->exec_record = nullptr;
  // Copies carry records of their own, because ExecVariants executes the copies and not the
  // statement they were made from. The loop follows the chain and the recursion handles one copy
  // at a time.
  for (PartialStmt *copy = stmt->spec_copies; copy != nullptr; copy = copy->next) {
    PartialStmtRuntimeRecordsRelease(copy);
  }
  if (stmt->kind == PS_FOR) {
    // A for statement holds its initial statements and its condition and step outside the tree's
    // child lists, so they have to be reached from here.
    if (stmt->for_stmt.init != nullptr) {
      for (PartialStmtListNode *n = stmt->for_stmt.init->head; n != nullptr; n = n->next) {
        PartialStmtRuntimeRecordsRelease(n->stmt);
      }
    }
    PartialStmtRuntimeRecordsRelease(stmt->for_stmt.cond_step);
  }
  if (stmt->kind == PS_FOR_COND_STEP) PartialStmtRuntimeRecordsRelease(stmt->cond_step.step);
}

void StmtRuntimeRecordsRelease(PSTreeNode *tree) {
  // The tree's depth is bounded by the parser's nesting limit, so the walk
  // recurses per level and runs along each level.
  for (PSTreeNode *node = tree; node != nullptr; node = node->next) {
    PartialStmtRuntimeRecordsRelease(node->stmt);
    switch (static_cast<PSTreeNodeKind>(node->kind)) {
      case PSN_WHILE:
      case PSN_FOR:
      case PSN_DO_WHILE:
        // The loop's invariant hangs on the loop node and is neither node->stmt nor part of the
        // body, so it is released separately; the piece of a case label below is similar.
        PartialStmtRuntimeRecordsRelease(node->loop.inv);
        StmtRuntimeRecordsRelease(node->loop.body);
        break;
      case PSN_IF:
        StmtRuntimeRecordsRelease(node->branch.then_branch);
        StmtRuntimeRecordsRelease(node->branch.else_branch);
        break;
      case PSN_SWITCH:
        StmtRuntimeRecordsRelease(node->sw.body);
        break;
      case PSN_CASE:
        PartialStmtRuntimeRecordsRelease(node->case_node.piece);
        StmtRuntimeRecordsRelease(node->case_node.body);
        break;
      case PSN_DEFAULT:
        StmtRuntimeRecordsRelease(node->dflt.body);
        break;
      case PSN_BLOCK:
        StmtRuntimeRecordsRelease(node->block.body);
        break;
      // These kinds have no children; their own statement was released before the switch.
      case PSN_SIMPLE:
      case PSN_BREAK:
      case PSN_GOTO:
      case PSN_LABEL:
      case PSN_CONTINUE:
      case PSN_RETURN:
      case PSN_BRANCH_HEAD:
      case PSN_END:
        break;
    }
  }
}

void CVarEntryListFree(CVarEntryList *list) {
  while (list != nullptr) {
    CVarEntryList *next = list->next;
    CVarEntryFree(list->entry);
    free(list);
    list = next;
  }
}

CVarEntryList *CVarEntryListFromDecls(ProgVar *const *vars, int32_t count) {
  CVarEntryList *list = CVarEntryListEmpty();
  // Walks from the last variable to the first because each entry goes in front, which leaves the
  // list in the order of vars: a, b, c is added as c, b, a.
  for (int32_t i = count - 1; i >= 0; i--) {
    list = CVarEntryListCons(CVarEntryNew(vars[i]->id, nullptr, TransType(vars[i]->ctype)), list);
  }
  return list;
}

// ---- Helpers ------------------------------------------------------------------------------------

int32_t GivenOwnershipViolated(const AssertionList *states, const IdList *ids, SymbolEnv *) {
  if (ids == nullptr) return 0;
  for (const AssertionList *n = states; n != nullptr; n = n->next) {
    if (n->assertion == nullptr) continue;
    MentionScan scan{ids, n->assertion, false};
    AssertionForEachExprVal(n->assertion, ExprValMentionsIds, &scan);
    if (scan.violated) return 1;
  }
  return 0;
}

// A null or empty list gives an empty string, not null, so the caller can print and free the
// result in either case.
char *NameListJoin(const StringList *names) {
  std::string text;
  if (names != nullptr) {
    for (const StringListNode *n = names->head; n != nullptr; n = n->next) {
      if (!text.empty()) text += ' ';
      text += n->str != nullptr ? n->str : "";
    }
  }
  return xstrdup(text.c_str());
}

// Turns the printed statement into one line for the trace heading: the text up to the first ": "
// is dropped, runs of white space become one blank, and blanks at either end vanish. A rest of "x
// =\n 1" becomes "x = 1"; an empty rest becomes "stmt".
char *PSExecStmtText(const PartialStmt *stmt) {
  char *full = PartialStmtToString(stmt);
  const char *start = strstr(full, ": ");
  start = start != nullptr ? start + 2 : full;
  std::string text;
  bool pending_blank = false;
  bool cut = false;
  for (const char *p = start; *p != '\0'; p++) {
    char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // A blank is only remembered here and written once another character follows. Before the
      // first character nothing is remembered, and one left over at the end is dropped.
      pending_blank = !text.empty();
      continue;
    }
    size_t extra = pending_blank ? 2 : 1;
    // The pending blank counts too: at 119 characters a further one still fits, but a blank plus a
    // character would make 121, so the text is cut there. The dots come on top, giving at most
    // 123.
    if (text.size() + extra > 120) {
      cut = true;
      break;
    }
    if (pending_blank) text += ' ';
    pending_blank = false;
    // The heading puts this text between backquotes, so a backquote inside it would end the
    // quotation early.
    text += c == '`' ? '\'' : c;
  }
  if (cut) text += "...";
  free(full);
  if (text.empty()) return xstrdup("stmt");
  return xstrdup(text.c_str());
}

// ---- The dispatcher ------------------------------------------------------------------------------

int32_t PSExec(SymState *pre_state, SymState **post, PartialStmt *s, SymbolEnv *env, WitnessSet **wc) {
  SymState *pre = pre_state;
  WitnessSet *w = WitnessSetNew();
  if (s != nullptr && s->start_loc != nullptr) SetCurrentLocationFrom(s->start_loc);
  // No state at all differs from a state without branches: null yields a null post state and 0,
  // while an empty list passes through as it is with 1, whatever the statement's kind. Handlers
  // can therefore count on at least one branch on entry.
  if (pre == nullptr) {
    WitnessSetFree(w);
    *post = nullptr;
    return 0;
  }
  PS_CHECK(pre_state->t == NORMAL);
  if (pre->normal == nullptr) {
    WitnessSetFree(w);
    *post = pre;
    return 1;
  }
  if (s == nullptr) FatalSymexecError("missing partial statement");
  // Read once, so the pre and post traces of a statement appear together or not at all.
  bool trace = TraceOn();
  if (trace) {
    char *text = PSExecStmtText(s);
    const char *file = s->start_loc != nullptr && s->start_loc->file != nullptr ? s->start_loc->file : "<unknown>";
    int32_t line = s->start_loc != nullptr ? s->start_loc->line : 0;
    TraceHeading(3, "Stmt `%s` [L%d](%s#L%d)", text, line, file, line);
    free(text);
    TraceState("Pre state:", pre, env);
  }
  // The unsplit statement is not executed itself. Each variant goes through PSExec again and has
  // its witnesses and given variables checked there, so the set made here stays unused and is
  // freed.
  if (s->spec_copies != nullptr) {
    WitnessSetFree(w);
    int32_t result = ExecVariants(pre, post, s, env, wc);
    if (trace) TraceState("After PSExec:", *post, env);
    return result;
  }
  // Stays 1 for the cases that have no handler result of their own, such as the empty statement
  // and the assembly call.
  int32_t result = 1;
  switch (static_cast<PartialStmtKind>(s->kind)) {
    case PS_EXPR:
      result = ExecCommand(pre, post, s, env, w);
      break;
    case PS_RETURN:
      result = ExecReturn(pre, post, s, env, w);
      break;
    case PS_INV:
      result = PSExecInvariant(pre, post, s, env, w);
      break;
    case PS_ASSERT:
      result = PSExecAssert(pre, post, s, env, w);
      break;
    case PS_WHICH_IMPLIES:
      result = PSExecWhichImplies(pre, post, s, env, w);
      break;
    case PS_DO_STRATEGY:
      result = PSExecDoStrategy(pre, post, s, env, w);
      break;
    case PS_GIVEN:
      result = PSExecGiven(pre, post, s, env, w);
      break;
    case PS_EMPTY:
      *post = pre;
      break;
    case PS_BRANCH_NAME:
      result = PSExecBranchName(pre, post, s, env, w);
      break;
    case PS_BRANCH_CLEAR:
      result = PSExecBranchClear(pre, post, s, env, w);
      break;
    case PS_BRANCH_JOIN:
      result = PSExecBranchJoin(pre, post, s, env, w);
      break;
    case PS_DESTRUCT:
      result = PSExecDestruct(pre, post, s, env, w);
      break;
    case PS_CASE_TRANSITION:
      result = PSExecCaseTransition(pre, post, s, env, w);
      break;
    case PS_LOCAL_DECL:
      // Initializer obligations are checked like every other step's.
      result = ExecLocalDecl(pre, post, s, env, w);
      break;
    case PS_TYPEDEF:
      result = ExecTypedef(pre, post, s);
      break;
    case PS_STRING_INIT:
      result = ExecStringInit(pre, post, s, env);
      break;
    case PS_ASM:
      FatalSymexecError("Unbound inline assembly reached execution");
    case PS_ASM_CALL: {
      if (s->asm_call.unit == nullptr) FatalSymexecError("Unbound inline assembly reached execution");
      ExecOutcome out{};
      InlineAsmInvocationExec(&out, TakeNormal(pre), static_cast<AsmUnit *>(s->asm_call.unit), env,
                              s->start_loc);
      *post = NewPost(pre, out.states);
      WitnessSetMerge(w, out.witnesses);
      break;
    }
    // These kinds describe control flow and are no steps over a state, so reaching the dispatcher
    // with one is an internal error. They are listed one by one to keep them apart from unknown
    // values.
    case PS_BREAK:
    case PS_GOTO:
    case PS_LABEL:
    case PS_CONTINUE:
    case PS_WHILE:
    case PS_IF:
    case PS_ELSE:
    case PS_BLOCK_BEGIN:
    case PS_BLOCK_END:
    case PS_DO:
    case PS_FOR:
    case PS_FOR_COND_STEP:
    case PS_SWITCH:
    case PS_CASE:
    case PS_DEFAULT:
    case PS_PRINT_BREAKPOINT:
      PS_CHECK(0);
      break;
    default:
      PS_CHECK(0);
      break;
  }
  if (w != nullptr) {
    // Every kind's witnesses are checked before they join the caller's set
    // (the kinds without obligations bring an empty set).
    WitnessSetCheck(w, env);
    *wc = WitnessSetMerge(*wc, w);
    // Runs after the handler, as it looks at the states the annotation produced. The type test
    // comes before normal is read, and a run without scopes has no given ids to compare with.
    if (KindChecksGiven(s->kind) && env->exec_scopes != nullptr && *post != nullptr &&
        (*post)->t == NORMAL && GivenOwnershipViolated((*post)->normal, env->exec_scopes->givens, env)) {
      FatalSymexecError("Using given variable that does not belong to this branch");
    }
  }
  // Prints from *post alone: the handler may have freed the pre record or passed it on as the post
  // state, so pre must not be used after the switch.
  if (trace) TraceState("After PSExec:", *post, env);
  return result;
}
