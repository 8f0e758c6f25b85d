/*
 * Builds the Require and Ensure sides that describe copying a struct or union between two
 * addresses, and applies them to symbolic states. A recursive walk over the fields adds matching
 * storage for source and destination to both sides, collecting one With variable per value that
 * has to be carried across; the finished pair becomes an internal specification. The materialising
 * and initialising entry points pick a specification for each execution state, apply it, and
 * gather outcome assertions and witnesses into fresh results. A specification is built while the
 * state's assertion is still intact, because its shape is read from there and applying it consumes
 * the assertion.
 */
#include "SymExec/middle_end/RecordCopy.h"

#include <cstdlib>
#include <string>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/RecordStorage.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/lower_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/array_builtin.h"

namespace {

bool IsRecordTag(NimbratypeTag t) { return t == NT_STRUCT || t == NT_UNION; }

// Structs and unions are looked up by id through separate environment functions, so the tag
// chooses which. A null type, another tag or an unknown id ends in the fatal error, which is why
// callers use the result without a null check.
RecordInfo *RecordOf(const Nimbratype *type, SymbolEnv *env) {
  RecordInfo *record = nullptr;
  if (type != nullptr && type->t == NT_STRUCT) record = EnvFindStructById(type->id, env);
  if (type != nullptr && type->t == NT_UNION) record = EnvFindUnionById(type->id, env);
  if (record == nullptr) FatalSymexecError("expected struct/union type");
  return record;
}

// The pieces of a copy specification while the fields are walked.
struct CopyBuild {
  const Assertion *state;  // null: the source is taken as initialized
  // Every leaf of the walk adds source and destination storage to both assertions, so the two stay
  // parallel.
  Assertion *require;
  Assertion *ensure;
  // Ids from FreshWith in creation order; BuildCopySpec turns them into binders after the walk.
  IdList *with;
  SymbolEnv *env;
};

// Records the new variable's id in the With list and answers a reference the caller owns. Callers
// need the value several times, so they hand out deep copies and give the original to the last
// use.
ExprVal *FreshWith(CopyBuild *b, const std::string &name, Atype *type) {
  LogicVar *var = EnvNewLogicVar(LOGIC_GEN_EXISTS, name.c_str(), b->env);
  LogicVarTypeSet(var, nullptr, type);
  b->with = IdListSnoc(static_cast<uint32_t>(var->id), b->with);
  return ExprValNewVar(var->id);
}

// Scans the separation list for predicate id whose first argument equals addr; length and value
// arguments are not compared. The id is widened through uint32_t so that a negative one would not
// sign-extend into the 64-bit reference value. A null state holds nothing.
bool HeldAsPred(const Assertion *state, int32_t id, const ExprVal *addr) {
  if (state == nullptr) return false;
  for (const SepList *n = state->sep_list; n != nullptr; n = n->next) {
    const Sep *sep = n->sep;
    if (sep->tag != SEP_PRED || sep->pred.ref.kind != LOGIC_REF_FREE) continue;
    if (sep->pred.ref.value != static_cast<uint64_t>(static_cast<uint32_t>(id))) continue;
    if (sep->pred.args != nullptr && sep->pred.args->head != nullptr &&
        ExprValEqual(sep->pred.args->head->value, addr)) {
      return true;
    }
  }
  return false;
}

// The single-cell counterpart of HeldAsPred. With a null state it answers false, so the scalar is
// copied as a value.
bool HeldUndefCell(const Assertion *state, const ExprVal *addr) {
  if (state == nullptr) return false;
  for (const SepList *n = state->sep_list; n != nullptr; n = n->next) {
    if (n->sep->tag == SEP_UNDEF_DATA_AT && ExprValEqual(n->sep->undef_data_at.addr, addr))
      return true;
  }
  return false;
}

void CopyFields(CopyBuild *b, const ExprVal *dst, const ExprVal *src, RecordInfo *record,
                bool undefined);

// Chooses one of three shapes for the whole array: undefined, mixed or full. Arrays of arrays skip
// both state lookups; unless the enclosing record is already undefined they go on to
// FullArrayStorageAdd, which stops with its fatal error for nested arrays.
void CopyArrayField(CopyBuild *b, const FieldInfo *field, const ExprVal *dst, const ExprVal *src,
                    const Nimbratype *type, bool undefined) {
  const Nimbratype *element = type->array.element;
  // The enclosing record may already be split into fields while this one array is still wholly
  // undefined, so the flag handed down is refined by a lookup at the array's own address.
  if (!undefined && b->state != nullptr && element->t != NT_ARRAY) {
    undefined = HeldAsPred(b->state, ArrayShapePredId(element, b->env, "undef_full"), src);
  }
  if (undefined) {
    // The source storage appears in the Ensure as well, since the copy must give back what its
    // Require took. There is no value to carry over, hence no With variable.
    ArrayUndefStorageAdd(b->require, src, type, b->env);
    ArrayUndefStorageAdd(b->require, dst, type, b->env);
    ArrayUndefStorageAdd(b->ensure, src, type, b->env);
    ArrayUndefStorageAdd(b->ensure, dst, type, b->env);
    return;
  }
  bool mixed = b->state != nullptr && element->t != NT_ARRAY &&
               HeldAsPred(b->state, ArrayShapePredId(element, b->env, "mixed_full"), src);
  if (mixed) {
    // The element type is read from the C type, and an alias has no array part to read, so it is
    // resolved first.
    CType *ctype = CTypeResolveAlias(field->ctype);
    if (ctype == nullptr || ctype->tag != CTYPE_ARRAY) {
      FatalSymexecError("record copy mixed value requires an array field");
    }
    atype *option = EnvLookupAtype("option", b->env);
    if (option == nullptr)
      FatalSymexecError("record copy mixed value requires the option logic type");
    Atype *elem = EnvPolyTypeOfCType(ctype->array.element, b->env);
    Atype *list =
        AtypeNewApp(EnvPolyTypeList(&b->env->tables), AtypeNewApp(AtypeNewConst(option), elem));
    // One variable stands for the whole option list; a field named buf gives "record_buf_mixed".
    // Using it on both sides is what ties the destination's contents to the source's.
    ExprVal *m = FreshWith(b, std::string("record_") + field->name + "_mixed", list);
    MixedArrayStorageAdd(b->require, src, type, ExprValDeepCopy(m), b->env);
    ArrayUndefStorageAdd(b->require, dst, type, b->env);
    MixedArrayStorageAdd(b->ensure, src, type, ExprValDeepCopy(m), b->env);
    // MixedArrayStorageAdd takes its value over, so the three earlier calls got copies and this
    // last one gets m itself.
    MixedArrayStorageAdd(b->ensure, dst, type, m, b->env);
    return;
  }
  ExprVal *x =
      FreshWith(b, std::string("record_") + field->name, EnvPolyTypeOfCType(field->ctype, b->env));
  FullArrayStorageAdd(b->require, src, type, ExprValDeepCopy(x), b->env);
  ArrayUndefStorageAdd(b->require, dst, type, b->env);
  FullArrayStorageAdd(b->ensure, src, type, ExprValDeepCopy(x), b->env);
  FullArrayStorageAdd(b->ensure, dst, type, x, b->env);
}

// Works on one cell. An undefined source gives undefined cells for both addresses before and
// after; otherwise a fresh variable x is read at src and found at both src and dst afterwards,
// while dst starts undefined.
void CopyScalarField(CopyBuild *b, const FieldInfo *field, const ExprVal *dst, const ExprVal *src,
                     bool undefined) {
  Nimbratype *type = TransType(field->ctype);
  // A cell can be undefined inside a record that is otherwise initialized, so the state is asked
  // even when the inherited flag is false.
  if (undefined || HeldUndefCell(b->state, src)) {
    b->require->sep_list = SepListPrepend(
        SepNewUndefDataAt(ExprValDeepCopy(src), NimbratypeDeepCopy(type)), b->require->sep_list);
    b->require->sep_list = SepListPrepend(
        SepNewUndefDataAt(ExprValDeepCopy(dst), NimbratypeDeepCopy(type)), b->require->sep_list);
    b->ensure->sep_list = SepListPrepend(
        SepNewUndefDataAt(ExprValDeepCopy(src), NimbratypeDeepCopy(type)), b->ensure->sep_list);
    // Hands over type itself; the earlier separation conjuncts got copies, so nothing is left to
    // free on this path.
    b->ensure->sep_list =
        SepListPrepend(SepNewUndefDataAt(ExprValDeepCopy(dst), type), b->ensure->sep_list);
    return;
  }
  ExprVal *x =
      FreshWith(b, std::string("record_") + field->name, EnvPolyTypeOfCType(field->ctype, b->env));
  b->require->sep_list = SepListPrepend(
      SepNewDataAt(ExprValDeepCopy(src), NimbratypeDeepCopy(type), ExprValDeepCopy(x)),
      b->require->sep_list);
  b->require->sep_list = SepListPrepend(
      SepNewUndefDataAt(ExprValDeepCopy(dst), NimbratypeDeepCopy(type)), b->require->sep_list);
  b->ensure->sep_list = SepListPrepend(
      SepNewDataAt(ExprValDeepCopy(src), NimbratypeDeepCopy(type), ExprValDeepCopy(x)),
      b->ensure->sep_list);
  b->ensure->sep_list =
      SepListPrepend(SepNewDataAt(ExprValDeepCopy(dst), type, x), b->ensure->sep_list);
}

// The definitions are generated before the fields are visited. Field addresses and types built per
// field are borrowed by the leaf functions and freed here after each call.
void CopyFields(CopyBuild *b, const ExprVal *dst, const ExprVal *src, RecordInfo *record,
                bool undefined) {
  RecordMarkValuesUsed(record);
  RecordGenerateDefinitions(record, b->env);
  for (FieldInfo *field = record->fields; field != nullptr; field = field->next) {
    ExprVal *fdst = ExprValNewFieldAddr(ExprValDeepCopy(dst), field->id);
    ExprVal *fsrc = ExprValNewFieldAddr(ExprValDeepCopy(src), field->id);
    Nimbratype *type = TransType(field->ctype);
    if (IsRecordTag(type->t)) {
      RecordInfo *inner = RecordOf(type, b->env);
      // Undefinedness is inherited inwards and never withdrawn. If outer record s is split but
      // s.in is still held by its undefined predicate, s.in turns undefined here while its sibling
      // fields keep their own state.
      bool inner_undefined =
          undefined || (b->state != nullptr && RecordUndefPredAt(b->state, fsrc, inner, b->env));
      CopyFields(b, fdst, fsrc, inner, inner_undefined);
    } else if (type->t == NT_ARRAY) {
      CopyArrayField(b, field, fdst, fsrc, type, undefined);
    } else {
      CopyScalarField(b, field, fdst, fsrc, undefined);
    }
    NimbratypeFree(type);
    ExprValFree(fdst);
    ExprValFree(fsrc);
    // Union members overlap, and separate conjuncts for two of them would claim the same memory
    // twice, so the walk ends after the first. The return stands after the frees to release that
    // member's temporaries.
    if (record->is_union) return;
  }
}

// The bit-field check comes first, before anything is allocated. The walk then starts with
// undefined set when the state holds the entire source as one undefined predicate.
FuncSpec *BuildCopySpec(const Assertion *state, const ExprVal *dst, const ExprVal *src,
                        const Nimbratype *type, SymbolEnv *env) {
  StopAtBitFieldMember(type, "this copy of a record", env);
  RecordInfo *record = RecordOf(type, env);
  CopyBuild b{state, AssertionNew(), AssertionNew(), nullptr, env};
  bool undefined = state != nullptr && RecordUndefPredAt(state, src, record, env);
  CopyFields(&b, dst, src, record, undefined);
  BinderGroup with;
  ContractBindersFromIds(&with, b.with, env);
  return InternalSpecNew(&with, AssertionListPrepend(b.require, nullptr),
                         AssertionListPrepend(b.ensure, nullptr), nullptr);
}

}  // namespace

// BuildCopySpec reads a null state as "source initialized", so a missing state is stopped here
// instead of silently changing the specification.
FuncSpec *RecordCopySpecNew(const Assertion *state, const ExprVal *dst, const ExprVal *src,
                            const Nimbratype *record, SymbolEnv *env) {
  if (state == nullptr) FatalInternalError("RecordCopySpecNew: no state");
  return BuildCopySpec(state, dst, src, record, env);
}

// The null state switches off every lookup, so each leaf takes the full-array or value shape and
// gets a With variable.
FuncSpec *RecordCopySpecInitialized(const ExprVal *dst, const ExprVal *src,
                                    const Nimbratype *record, SymbolEnv *env) {
  return BuildCopySpec(nullptr, dst, src, record, env);
}

// The value is already an expression, not something to be found in the state, so the specification
// has an empty binder group.
FuncSpec *RecordValueStoreSpec(const ExprVal *dst, ExprVal *value, const Nimbratype *record,
                               SymbolEnv *env) {
  if (record == nullptr || record->t != NT_STRUCT) {
    // Since value is taken over, it is freed before the fatal error too.
    ExprValFree(value);
    FatalSymexecError("whole record value initializer currently supports struct only");
  }
  StopAtBitFieldMember(record, "this copy of a record", env);
  Assertion *require = AssertionNew();
  Assertion *ensure = AssertionNew();
  require->sep_list = SepListPrepend(
      RecordPredNew(RecordOf(record, env), ExprValDeepCopy(dst), 0, nullptr, env), nullptr);
  RecordWholeStorageAdd(ensure, dst, record, value, env);
  BinderGroup with;
  BinderGroupInit(&with);
  return InternalSpecNew(&with, AssertionListPrepend(require, nullptr),
                         AssertionListPrepend(ensure, nullptr), nullptr);
}

// One variable is shared by all branches, so a single address expression is meaningful in each.
// Entries without an assertion are skipped.
ExprVal *RecordReturnVarNew(AssertionList *branches, SymbolEnv *env) {
  LogicVar *var = EnvNewLogicVar(LOGIC_GEN_EXISTS, "record_return", env);
  LogicVarTypeSet(var, nullptr, EnvPolyTypeZ(&env->tables));
  for (AssertionList *n = branches; n != nullptr; n = n->next) {
    if (n->assertion != nullptr) AssertionDeclareExistVar(n->assertion, var->id, env);
  }
  return ExprValNewVar(var->id);
}

// ---- Applying copies ------------------------------------------------------------

void RecordSpecApplyAll(ExecOutcome *out, Assertion *assertion, const FuncSpec *spec,
                        const char *operation, SymbolEnv *env) {
  // Hints are gathered while the specification is tried; clearing first keeps those of an earlier
  // application out of this one's message.
  CallFailureTextsClear();
  // Addresses and values are already written into the specification, so the argument list is
  // empty.
  ExprValList *no_args = ExprValListNew();
  SpecApplyResult *result =
      ApplyFuncSpec(assertion, env, nullptr, spec, nullptr, no_args, APPLY_MODE_MEMORY, nullptr);
  ExprValListFree(no_args);
  if (result == nullptr) {
    // A copy on a path that is refuted, or cannot be shown taken, stops nothing.
    WitnessSet *refutation = WitnessSetNew();
    // A refuted path needs no message, so the stop text is built only when refutation fails. The
    // hints are read into it before the texts are cleared.
    if (!DropIfRefuted(assertion, refutation, env)) {
      PathStop stop{std::string("cannot establish the memory requirements for ") +
                        (operation != nullptr ? operation : "record operation"),
                    MemoryFailureHintTexts(operation), "record copy"};
      CallFailureTextsClear();
      DropPathOrStop(assertion, refutation, stop, env);
    }
    CallFailureTextsClear();
    ExecOutcomeSet(out, nullptr, refutation);
    return;
  }
  AssertionList *states = nullptr;
  for (FuncCallExecVal *o = result->res->outcomes; o != nullptr; o = o->next) {
    // Prepending reverses the order: outcomes A, B become B, A. Each assertion is detached from
    // its outcome so that freeing the result does not free it as well.
    states = AssertionListPrepend(o->assertion, states);
    o->assertion = nullptr;
  }
  WitnessSet *witnesses = result->res->witnesses;
  result->res->witnesses = nullptr;
  SpecApplyResultFree(result);
  ExecOutcomeSet(out, states, witnesses);
}

CexprExecStateSet *RecordRValueMaterialize(CexprExecStateSet *set, const Nimbratype *record,
                                           SymbolEnv *env) {
  if (set == nullptr || set->states == nullptr) return set;
  if (record == nullptr || !IsRecordTag(record->t)) {
    FatalSymexecError("record right-value materialization requires a record type");
  }
  CexprExecStateSet *made = CexprExecStateSetNew();
  // Witness ownership moves to the new set, and the old pointer is cleared because the old set is
  // freed at the end.
  made->witnesses = WitnessSetMerge(made->witnesses, set->witnesses);
  set->witnesses = nullptr;
  CexprExecState *built = nullptr;
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    ExprVal *src = StackPop(s);
    Assertion *a = s->assertion;
    s->assertion = nullptr;
    // RecordReturnVarNew expects a list, so the assertion is wrapped for the call and unhooked
    // again before the list is freed.
    AssertionList *one = AssertionListPrepend(a, nullptr);
    ExprVal *r = RecordReturnVarNew(one, env);
    one->assertion = nullptr;
    AssertionListFree(one);
    // The copy requires undefined storage at its destination, so it must exist before the
    // specification is applied.
    RecordUndefStorageAdd(a, r, record, env);
    FuncSpec *spec = record->t == NT_STRUCT ? RecordCopySpecNew(a, r, src, record, env)
                                            : RecordCopySpecInitialized(r, src, record, env);
    ExprValFree(src);
    ExecOutcome out{};
    RecordSpecApplyAll(&out, a, spec, "record right-value materialization", env);
    FuncSpecFree(spec);
    // The copy may split one state into several, so each outcome gets its own copies of stack,
    // side conditions and binders. The source address was popped earlier, so pushing r puts the
    // new address exactly in its place.
    for (AssertionList *n = out.states; n != nullptr; n = n->next) {
      ExprValList *stack = ExprValListDeepCopy(s->stack);
      BinderGroup binders;
      BinderGroupCopy(&binders, &s->binders);
      CexprExecState *state = CexprExecStateNew(n->assertion, stack,
                                                PropListDeepCopy(s->side_props), binders, nullptr);
      n->assertion = nullptr;
      StackPush(state, ExprValDeepCopy(r));
      CexprExecStateCopyTemps(state, s);
      CexprExecStateAddTemp(state, r, record);
      built = CexprExecStateListConcat(built, state);
    }
    AssertionListFree(out.states);
    made->witnesses = WitnessSetMerge(made->witnesses, out.witnesses);
    ExprValFree(r);
  }
  CexprExecStateSetFree(set);
  made->states = built;
  return made;
}

void RecordCopyInit(ExecOutcome *out, AssertionList *branches, const ExprVal *dst,
                    const Cexpr *expr, const Nimbratype *record, SymbolEnv *env) {
  if (record == nullptr || !IsRecordTag(record->t)) FatalSymexecError("expected struct/union type");
  CexprExecStateSet *set = ExprExecFromAssertions(branches, expr, env);
  AssertionList *states = nullptr;
  WitnessSet *witnesses = set->witnesses;
  set->witnesses = nullptr;
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    ExprVal *value = StackPop(s);
    FuncSpec *spec = nullptr;
    // Ownership of value differs by branch: the copy specifications borrow it and it is freed
    // here, while RecordValueStoreSpec takes it over.
    if (record->t == NT_STRUCT) {
      spec = RecordCopySpecNew(s->assertion, dst, value, record, env);
      ExprValFree(value);
    } else if (expr->t == C_CALL) {
      spec = RecordValueStoreSpec(dst, value, record, env);
    } else {
      spec = RecordCopySpecInitialized(dst, value, record, env);
      ExprValFree(value);
    }
    // Detached only now, because RecordCopySpecNew has just read it; RecordSpecApplyAll consumes
    // it next.
    Assertion *a = s->assertion;
    s->assertion = nullptr;
    ExecOutcome applied{};
    RecordSpecApplyAll(&applied, a, spec, "record copy initialization", env);
    FuncSpecFree(spec);
    for (AssertionList *n = applied.states; n != nullptr; n = n->next) {
      // Temporaries are released after the copy, not before, since the source address may lie in
      // one of them and its storage is what the copy reads.
      n->assertion = ReleaseTempsInAssertion(n->assertion, s->temps, env);
    }
    states = AssertionListConcat(applied.states, states);
    witnesses = WitnessSetMerge(witnesses, applied.witnesses);
  }
  CexprExecStateSetFree(set);
  ExecOutcomeSet(out, states, witnesses);
}
