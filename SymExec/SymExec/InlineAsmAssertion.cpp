/*
 * Carries symbolic states through an inline asm statement and back to C. InlineAsmInvocationExec
 * has the operands captured, giving each register group a fresh memory cell, runs the machine on
 * each captured invocation and copies the register outputs of its exits to their C targets.
 * Operands travel as asm bindings in the LOCAL list, under ids kept in AsmInvocation. For an
 * annotation, AsmAssertionBind swaps them for ordinary variable bindings and back, and
 * AsmAnnotationFrameInfer adds what the annotation leaves unsaid. Copy-out relies on the captured
 * bindings being unchanged and on each register group still having one cell.
 */
#include "SymExec/SymExec/InlineAsmAssertion.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecInternal.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/CexprExecWrap.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmEvidence.h"
#include "SymExec/SymExec/InlineAsmMachine.h"
#include "SymExec/middle_end/AssignExec.h"
#include "SymExec/middle_end/PSExec.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/SymExec/InlineAsmProgram.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/VerifyReport.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/inner_format.h"
#include "assertions/logic_ref.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "common/trace.h"
#include "compiler/logic_type.h"
#include "frontend/inline_asm.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "smt/entail.h"

namespace {

constexpr const char *kPath = "SymExec/SymExec/InlineAsmAssertion";
constexpr uint32_t kAtypeZ = 1;  // the integer type

#define ASM_CHECK(cond, text) \
  ((cond) ? (void)0 : FatalInternalError("Internal check failed: %s (%s:%d)", text, kPath, __LINE__))

bool Tracing() { return TraceEnabled() && QuietOutput == 0; }

// A list that is too short and a null entry both give null, so callers can't tell them apart. The
// walk is linear, and the result stays owned by the list.
ExprVal *ListAt(const ExprValList *list, uint32_t i) {
  if (list == nullptr) return nullptr;
  const ExprValListNode *node = list->head;
  for (uint32_t k = 0; node != nullptr && k < i; k++) node = node->next;
  return node != nullptr ? node->value : nullptr;
}

// Takes the values over (null entries stay null).
ExprValList *ListOf(std::vector<ExprVal *> &values) {
  // Nulls are appended too, so that position k still means operand k, or group k, when ListAt
  // reads the list later. The vector is left holding only nulls.
  ExprValList *list = ExprValListNew();
  for (ExprVal *&v : values) {
    list = ExprValListAppend(v, list);
    v = nullptr;
  }
  return list;
}

const char *OperandName(const AsmOperand *op) {
  // AsmInvocationCapture stores this name in the binding and CopyOutOne compares against it, so
  // both must go through this function to agree on the "?" fallback.
  return op->annotation != nullptr && op->annotation->name != nullptr ? op->annotation->name : "?";
}

std::string Inner(const ExprVal *value, SymbolEnv *env) {
  if (value == nullptr) return "<none>";
  char *text = ExprValToStrInner(value, env);
  std::string out = text;
  free(text);
  return out;
}

StoreCType *StoreTypeOf(CType *ctype) {
  Nimbratype *nt = TransType(ctype);
  StoreCType *type = StoreCTypeFromNimbratype(nt);
  NimbratypeFree(nt);
  return type;
}

bool IsCellAt(const Sep *sep, const ExprVal *addr) {
  // The match is purely structural. An address that is only provably equal is not found, which is
  // why NormaliseAddress rewrites captured addresses first.
  if (sep == nullptr) return false;
  if (sep->tag == SEP_DATA_AT) return ExprValEqual(sep->data_at.addr, addr);
  if (sep->tag == SEP_UNDEF_DATA_AT) return ExprValEqual(sep->undef_data_at.addr, addr);
  return false;
}

// The id of a plain free variable, or -1.
int32_t VarIdOf(const ExprVal *v) {
  if (v == nullptr || v->tag != EXPR_VAL_APP || v->app.ref.kind != LOGIC_REF_FREE) return -1;
  // A variable applied to arguments is a different term from the plain variable, so it gives -1
  // too.
  if (v->app.args != nullptr && !ExprValListIsEmpty(v->app.args)) return -1;
  return static_cast<int32_t>(LogicVarRefId(&v->app.ref));
}

// The address variable of an operand's program variable (new).
ExprVal *VarAddress(const AsmOperand *op) { return ExprValNewVar(op->assertion_var->addr_id); }

// ---- Capture ------------------------------------------------------------------------

// Keeps the top address when a plain binding or a cell has it, else takes the
// value of the first plain binding provably equal to it.
void NormaliseAddress(CexprExecState *s, SymbolEnv *env) {
  // Works in two rounds: a structural search that needs no solver, then a proof attempt against
  // each plain binding. Using a term the state already has lets later structural lookups such as
  // IsCellAt succeed. When nothing matches, the address stays as it was evaluated.
  ExprVal *top = StackTop(s);
  if (top == nullptr) return;
  LocalList *table = s->assertion->local_list;
  if (table != nullptr) {
    for (LocalListEntry *e = table->head; e != nullptr; e = e->next) {
      if (e->kind == T_LOCAL_PLAIN && e->value != nullptr && ExprValEqual(e->value, top)) return;
    }
  }
  for (SepList *n = s->assertion->sep_list; n != nullptr; n = n->next) {
    if (IsCellAt(n->sep, top)) return;
  }
  if (table == nullptr) return;
  // The facts are collected only now, since the structural search above often makes them
  // unnecessary.
  PropList *facts = LocalFacts(s->assertion, env);
  for (LocalListEntry *e = table->head; e != nullptr; e = e->next) {
    if (e->kind != T_LOCAL_PLAIN || e->value == nullptr) continue;
    if (AsmValuesProvablyEqual(top, e->value, facts, env)) {
      // The table keeps its own value and the stack gets a copy; the replaced address is popped
      // and freed here.
      ExprValFree(StackPop(s));
      StackPush(s, ExprValDeepCopy(e->value));
      break;
    }
  }
  PropListFree(facts);
}

[[noreturn]] void WriteFailure(const Assertion *state, const ExprVal *address, SymbolEnv *env) {
  // The hints have to be queued before the fatal error, because that call does not return.
  MemoryFailureHintsPrint("assignment memory permission derivation");
  AddErrorHint("Write address: %s\n", Inner(address, env).c_str());
  StringLiteralWriteHint(state, address, env);
  AddErrorHint(
      "The assignment target needs writable memory, for example a matching `data_at`/store "
      "resource in the current assertion.\n");
  CallFailureTextsClear();
  FatalSymexecError("cannot derive writable memory permission for the assignment target");
}

// A write-only memory output: the storage at the top address becomes
// undefined, through the write's own permission.
void MakeUndefined(CexprExecState *s, const AsmOperand *op, WitnessSet **witnesses,
                   SymbolEnv *env) {
  // Borrowed from the stack of s, so the stack must stay untouched until the end. A cell found at
  // the address is changed in place; only when there is none is a specification applied to derive
  // the permission.
  const ExprVal *address = StackTop(s);
  Nimbratype *type = TransType(op->ctype);
  for (SepList *n = s->assertion->sep_list; n != nullptr; n = n->next) {
    Sep *sep = n->sep;
    if (!IsCellAt(sep, address)) continue;
    if (sep->tag == SEP_DATA_AT) {
      // Address and type are taken out before the tag changes and are then reused by the undefined
      // cell; only the value is freed. A cell that is already undefined needs no change.
      ExprVal *addr = sep->data_at.addr;
      StoreCType *t = sep->data_at.type;
      ExprValFree(sep->data_at.value);
      sep->tag = SEP_UNDEF_DATA_AT;
      sep->undef_data_at.addr = addr;
      sep->undef_data_at.type = t;
    }
    NimbratypeFree(type);
    return;
  }
  // Another shape: Require data_at(a, T, v), Ensure undef_data_at(a, T).
  LogicVar *v = EnvNewLogicVar(LOGIC_FREE, "v", env);
  // v stands for whatever the storage holds now: binding it in the specification lets the Require
  // side match any stored value, which the Ensure side then forgets.
  CoreType *vt = LogicVarTypeSetMono(v, CoreTypeNewFreeRef(kAtypeZ));
  BinderGroup with;
  BinderGroupInit(&with);
  BinderGroupAddTerm(&with, v->id, "v", CoreTypeRetain(vt));
  Assertion *require = AssertionNew();
  AssertionAddSep(require, SepNewDataAt(ExprValDeepCopy(address), NimbratypeDeepCopy(type),
                                        ExprValNewVar(v->id)));
  Assertion *ensure = AssertionNew();
  AssertionAddSep(ensure, SepNewUndefDataAt(ExprValDeepCopy(address), NimbratypeDeepCopy(type)));
  FuncSpec *spec = InternalSpecNew(&with, AssertionListAppend(require, nullptr),
                                   AssertionListAppend(ensure, nullptr), nullptr);
  NimbratypeFree(type);
  CallFailureTextsClear();
  // The specification is applied to a copy, so that s->assertion is still there for the hints of
  // WriteFailure.
  Assertion *caller = AssertionDeepCopy(s->assertion);
  ExprValList *no_args = ExprValListNew();
  SpecApplyResult *r =
      ApplyFuncSpec(caller, env, nullptr, spec, nullptr, no_args, APPLY_MODE_MEMORY, nullptr);
  ExprValListFree(no_args);
  FuncSpecFree(spec);
  if (r == nullptr || r->res == nullptr || r->res->outcomes == nullptr) {
    // A null result means the copy was not taken over, so it is freed here; otherwise it belongs
    // to the result.
    if (r == nullptr) AssertionFree(caller);
    SpecApplyResultFree(r);
    WriteFailure(s->assertion, address, env);
  }
  AssertionFree(s->assertion);
  // The new state and its witnesses are moved out and their fields set to null, so that freeing
  // the result leaves them alone.
  s->assertion = r->res->outcomes->assertion;
  r->res->outcomes->assertion = nullptr;
  *witnesses = WitnessSetMerge(*witnesses, r->res->witnesses);
  r->res->witnesses = nullptr;
  SpecApplyResultFree(r);
}

}  // namespace

int32_t AsmValuesProvablyEqual(const ExprVal *a, const ExprVal *b, const PropList *props,
                               SymbolEnv *env) {
  // A missing value equals nothing, not even another missing one.
  if (a == nullptr || b == nullptr) return 0;
  if (ExprValEqual(a, b)) return 1;
  PropList *target = PropListPrepend(PropNewCompare(PROP_EQ, ExprValDeepCopy(a), ExprValDeepCopy(b)), nullptr);
  int32_t status;
  {
    // Limits the silence to the solver call, as a failed attempt is a normal answer here and not
    // worth tracing.
    QuietTrace quiet;
    PropEntailResult *r = PropEntail(props, target, env);
    status = r != nullptr ? r->status : 0;
    PropEntailResultFree(r);
  }
  PropListFree(target);
  // Only status 1 is a proof. A 0 therefore means "not proved equal", and callers must not read it
  // as "different".
  return status == 1 ? 1 : 0;
}

int32_t AsmExitValuesEqual(const ExprVal *a, const ExprVal *b, const Assertion *assertion,
                           SymbolEnv *env) {
  // Structural equality is tried first to save collecting the facts of the assertion, which needs
  // the whole state.
  if (a != nullptr && b != nullptr && ExprValEqual(a, b)) return 1;
  PropList *facts = LocalFacts(assertion, env);
  int32_t equal = AsmValuesProvablyEqual(a, b, facts, env);
  PropListFree(facts);
  return equal;
}

void AsmInvocationFree(AsmInvocation *inv) {
  // The unit is only borrowed and is not freed here; the snapshots, value lists and id array
  // belong to the invocation.
  if (inv == nullptr) return;
  CexprExecStateFree(inv->capture);
  AssertionFree(inv->captured);
  AssertionFree(inv->entry);
  ExprValListFree(inv->inputs);
  ExprValListFree(inv->output_addresses);
  ExprValListFree(inv->group_initial);
  ExprValListFree(inv->register_locations);
  free(inv->member_local_ids);
  free(inv);
}

void AsmCaptureFree(AsmCapture *capture) {
  if (capture == nullptr) return;
  for (AsmInvocation *inv = capture->invocations; inv != nullptr;) {
    // The link is read before the node that holds it is freed.
    AsmInvocation *next = inv->next;
    AsmInvocationFree(inv);
    inv = next;
  }
  WitnessSetFree(capture->witnesses);
  free(capture);
}

AsmCapture *AsmInvocationCapture(AssertionList *states, AsmUnit *unit, SymbolEnv *env) {
  // Works in two passes. The first evaluates the operands in order on the expression stack of each
  // state; the second pops them in reverse and turns each resulting state into an invocation.
  // Evaluation may change the set of states, so the number of invocations need not be the number
  // of states passed in.
  CexprExecStateSet *set = CexprExecStateSetFromAssertions(states);
  uint32_t n = unit->operand_count;
  for (uint32_t i = 0; i < n; i++) {
    const AsmOperand *op = &unit->operands[i];
    // Outputs and memory operands need an address, so they are evaluated as lvalues. The remaining
    // ones, register and immediate inputs, leave their value on the stack.
    if (op->output || op->kind == ASM_MEM) {
      set = ExprExecLeftValue(set, op->exec, env);
      for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
        NormaliseAddress(s, env);
        if (op->kind == ASM_MEM && op->direction == ASM_DIR_WRITE) {
          MakeUndefined(s, op, &set->witnesses, env);
        }
      }
      if (op->kind == ASM_REG && op->direction == ASM_DIR_READ_WRITE) {
        for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
          // The read uses up the top entry, so the address is doubled first. A "+r" operand thus
          // leaves two entries: its address and, above it, its old value.
          StackPush(s, ExprValDeepCopy(StackTop(s)));
        }
        Nimbratype *type = TransType(op->ctype);
        set = StackReadMemory(set, type, env);
        NimbratypeFree(type);
      }
    } else {
      set = ExprExecRightValue(set, op->exec, env);
    }
  }
  AsmCapture *capture = static_cast<AsmCapture *>(calloc(1, sizeof(AsmCapture)));
  // Witnesses and states are detached before the set is freed, so that the capture and its
  // invocations can own them.
  capture->witnesses = set->witnesses;
  set->witnesses = nullptr;
  CexprExecState *list = set->states;
  set->states = nullptr;
  CexprExecStateSetFree(set);
  AsmInvocation **tail = &capture->invocations;
  for (CexprExecState *s = list; s != nullptr;) {
    CexprExecState *next = s->next;
    s->next = nullptr;
    AsmInvocation *inv = static_cast<AsmInvocation *>(calloc(1, sizeof(AsmInvocation)));
    *tail = inv;
    tail = &inv->next;
    inv->unit = unit;
    inv->id = static_cast<uint32_t>(EnvNextId(env));
    inv->capture = s;
    // Taken before the register cells and asm bindings are added, so this snapshot shows the plain
    // C state; inv->entry below is the same state with them.
    inv->captured = AssertionDeepCopy(s->assertion);
    std::vector<ExprVal *> inputs(n, nullptr);
    std::vector<ExprVal *> addresses(n, nullptr);
    // Popping must mirror the pushes exactly. For operand 0 "+r" and operand 1 "r" the stack is
    // address0, value0, value1 from bottom to top, so value1 goes to inputs[1], then value0 to
    // inputs[0] and address0 to addresses[0].
    for (uint32_t k = n; k-- > 0;) {
      const AsmOperand *op = &unit->operands[k];
      if (op->output && op->kind == ASM_REG && op->direction == ASM_DIR_READ_WRITE) {
        inputs[k] = StackPop(s);
        addresses[k] = StackPop(s);
      } else if (op->output || op->kind == ASM_MEM) {
        addresses[k] = StackPop(s);
      } else {
        inputs[k] = StackPop(s);
      }
    }
    // Groups: every reading input of a group agrees on the initial value.
    std::vector<ExprVal *> initial(unit->group_count, nullptr);
    for (uint32_t g = 0; g < unit->group_count; g++) {
      int32_t first = -1;
      for (uint32_t k = 0; k < n; k++) {
        const AsmOperand *op = &unit->operands[k];
        // Bit 0 of the direction means "is read": READ is 1 and READ_WRITE is 3, while WRITE is 2
        // and is passed over. Memory operands are skipped because they carry an address and have
        // no captured value.
        if (op->group != g || (op->direction & 1) == 0 || op->kind == ASM_MEM) continue;
        if (inputs[k] == nullptr) FatalSymexecError("Asm input op%%%u has no initialized value", k);
        if (first < 0) {
          first = static_cast<int32_t>(k);
          continue;
        }
        // Members of a group share one register, which can start with just one value. Each further
        // input is compared with the first one, and a pair that can't be proved equal is an error.
        if (!AsmExitValuesEqual(inputs[first], inputs[k], s->assertion, env)) {
          AddErrorHint("Captured op%%%u = %s; op%%%u = %s\n", static_cast<uint32_t>(first),
                       Inner(inputs[first], env).c_str(), k, Inner(inputs[k], env).c_str());
          FatalSymexecError("Cannot prove consistent asm matching inputs op%%%u and op%%%u",
                            static_cast<uint32_t>(first), k);
        }
      }
      // A group that nothing reads keeps null here, which later gives its register an undefined
      // cell.
      if (first >= 0) initial[g] = ExprValDeepCopy(inputs[first]);
    }
    // Register groups: a fresh location holding the register.
    std::vector<ExprVal *> locations(unit->group_count, nullptr);
    for (uint32_t g = 0; g < unit->group_count; g++) {
      const AsmOperandGroup *group = &unit->groups[g];
      // Memory and immediate groups get no location; their null entry keeps the list indexed by
      // group number.
      if (group->kind != ASM_REG) continue;
      char name[64];
      snprintf(name, sizeof name, "reg_location_%u_op%u", inv->id, group->first);
      LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, env);
      LogicVarTypeSetMono(var, CoreTypeNewFreeRef(kAtypeZ));
      // The location is existentially bound in the state. CopyOutOne looks for this binder at the
      // exit and refuses the exit without it.
      AssertionDeclareExistVar(s->assertion, var->id, env);
      locations[g] = ExprValNewVar(var->id);
      Nimbratype *type = TransType(group->ctype);
      // An initial value gives a readable cell. Without one the register is undefined, and must be
      // written before a final value can be copied out of it.
      if (initial[g] != nullptr) {
        AssertionAddSep(s->assertion, SepNewDataAt(ExprValNewVar(var->id), type,
                                                   ExprValDeepCopy(initial[g])));
      } else {
        AssertionAddSep(s->assertion, SepNewUndefDataAt(ExprValNewVar(var->id), type));
      }
    }
    // Asm LOCAL bindings of the non-immediate operands.
    inv->member_local_ids = static_cast<int32_t *>(calloc(n + 1, sizeof(int32_t)));
    if (s->assertion->local_list == nullptr) s->assertion->local_list = LocalListNew();
    for (uint32_t k = 0; k < n; k++) {
      const AsmOperand *op = &unit->operands[k];
      if (op->kind == ASM_IMM) continue;
      int32_t id = EnvNextId(env);
      // Register operands of one group bind the same location under separate ids: an output 0 and
      // an input matching it are two names for one cell.
      const ExprVal *value = op->kind == ASM_REG ? locations[op->group] : addresses[k];
      if (LocalInsertAsm(id, op->kind == ASM_REG ? T_ASM_VALUE : T_ASM_MEM, OperandName(op), value,
                         s->assertion->local_list) != 1) {
        FatalSymexecError("Cannot install asm operand %s in LOCAL", OperandName(op));
      }
      inv->member_local_ids[k] = id;
    }
    // The snapshot must follow the cells and the bindings, since it stands for the state in which
    // the machine starts.
    inv->entry = AssertionDeepCopy(s->assertion);
    inv->inputs = ListOf(inputs);
    inv->output_addresses = ListOf(addresses);
    inv->group_initial = ListOf(initial);
    inv->register_locations = ListOf(locations);
    s = next;
  }
  return capture;
}

// ---- Exit ------------------------------------------------------------------------------

namespace {

struct EscapeScan {
  const std::vector<const ExprVal *> *locations;
  bool found;
};

void ScanEscape(ExprVal *term, void *data) {
  // The visitor gets its context through an untyped pointer. It only ever sets found, so one hit
  // anywhere in the assertion is kept.
  EscapeScan *scan = static_cast<EscapeScan *>(data);
  for (const ExprVal *loc : *scan->locations) {
    if (ExprValContains(term, loc)) scan->found = true;
  }
}

bool Escapes(const ExprVal *value, const std::vector<const ExprVal *> &locations) {
  if (value == nullptr) return false;
  for (const ExprVal *loc : locations) {
    if (ExprValContains(value, loc)) return true;
  }
  return false;
}

// 1 when the two register outputs may be copied out in either order.
bool OutputsCompatible(Assertion *a, const ExprVal *addr1, const Nimbratype *t1, const ExprVal *v1,
                       const ExprVal *addr2, const Nimbratype *t2, const ExprVal *v2,
                       SymbolEnv *env) {
  // Storing the same value with the same type at the same address gives the same memory in either
  // order.
  if (NimbratypeEqual(t1, t2) && AsmExitValuesEqual(addr1, addr2, a, env) &&
      AsmExitValuesEqual(v1, v2, a, env)) {
    return true;
  }
  // The first address past an object, so ranges that touch still count as disjoint: 4-byte objects
  // at p and p + 4 pass, as p + 4 <= p + 4 holds.
  auto end = [](const ExprVal *addr, const Nimbratype *t) {
    return ExprValNewBinop(EXPR_BINOP_ADD, ExprValDeepCopy(addr),
                           ExprValNewConst(static_cast<uint64_t>(GetInnerTypeSize(t))));
  };
  Prop *disjoint = PropNewBinop(PROP_OR, PropNewCompare(PROP_LE, end(addr1, t1), ExprValDeepCopy(addr2)),
                                PropNewCompare(PROP_LE, end(addr2, t2), ExprValDeepCopy(addr1)));
  PropList *target = PropListPrepend(disjoint, nullptr);
  PropList *facts = LocalFacts(a, env);
  int32_t status;
  {
    QuietTrace quiet;
    PropEntailResult *r = PropEntail(facts, target, env);
    status = r != nullptr ? r->status : 0;
    PropEntailResultFree(r);
  }
  PropListFree(target);
  if (status == 1) {
    PropListFree(facts);
    return true;
  }
  // Both addresses as separate cells of the state.
  Assertion *cells = AssertionNew();
  AssertionAddSep(cells, SepNewUndefDataAt(ExprValDeepCopy(addr1), NimbratypeDeepCopy(t1)));
  AssertionAddSep(cells, SepNewUndefDataAt(ExprValDeepCopy(addr2), NimbratypeDeepCopy(t2)));
  Assertion *source = AssertionDeepCopy(a);
  bool ok = false;
  {
    QuietTrace quiet;
    SolveResult *solved = EntailPreconditionPlain(source, cells, nullptr, env);
    if (solved != nullptr) {
      // Matching the cells may leave propositions in cells->prop_list; the answer is yes only if
      // the facts prove those as well.
      PropEntailResult *r = PropEntail(facts, cells->prop_list, env);
      ok = r != nullptr && r->status == 1;
      PropEntailResultFree(r);
      SolveResultFree(solved);
    } else {
      // Without a result the copied state is still owned here; with one, freeing the result covers
      // it.
      AssertionFree(source);
    }
  }
  AssertionFree(cells);
  PropListFree(facts);
  return ok;
}

// One exit (taken over): its C successors, appended to *out.
void CopyOutOne(Assertion *a, AsmInvocation *inv, AssertionList **out, WitnessSet **witnesses,
                SymbolEnv *env, const SourceLocation *location) {
  const AsmUnit *unit = inv->unit;
  uint32_t n = unit->operand_count;
  // 1. The operand bindings, unchanged, then none left.
  for (uint32_t k = 0; k < n; k++) {
    const AsmOperand *op = &unit->operands[k];
    // Immediates were given no asm binding at capture, so there is nothing to compare or remove
    // for them.
    if (op->kind == ASM_IMM) continue;
    const ExprVal *expected = op->kind == ASM_REG ? ListAt(inv->register_locations, op->group)
                                                  : ListAt(inv->output_addresses, k);
    int32_t kind = op->kind == ASM_REG ? T_ASM_VALUE : T_ASM_MEM;
    LocalListEntry *e = a->local_list != nullptr ? LocalFindEntry(inv->member_local_ids[k], a->local_list)
                                                 : nullptr;
    // The binding must come back with the same id, kind, name and value. The machine may change
    // what a register cell holds, but not which location an operand name stands for.
    if (e == nullptr || e->kind != kind || e->asm_name == nullptr ||
        strcmp(e->asm_name, OperandName(op)) != 0 || e->value == nullptr || expected == nullptr ||
        !ExprValEqual(e->value, expected)) {
      FatalSymexecError("Asm exit changed or lost an operand LOCAL binding");
    }
    LocalRemove(inv->member_local_ids[k], a->local_list);
  }
  // The invocation's own bindings are gone by now, so whatever asm binding is left is foreign and
  // must not reach the C state.
  if (LocalHasAsmBinding(a->local_list)) {
    FatalSymexecError("Unexpected asm LOCAL binding at the C boundary");
  }
  // 2. One cell per register location, taken out.
  std::vector<ExprVal *> finals(n, nullptr);
  std::vector<const ExprVal *> locations;
  for (uint32_t g = 0; g < unit->group_count; g++) {
    const AsmOperandGroup *group = &unit->groups[g];
    if (group->kind != ASM_REG) continue;
    const ExprVal *loc = ListAt(inv->register_locations, g);
    int32_t id = VarIdOf(loc);
    ASM_CHECK(id >= 0, "loc != NULL");
    locations.push_back(loc);
    if (BinderGroupFindById(&a->exist_list, id) == nullptr) {
      FatalSymexecError("Asm exit lost the EX scope of a register location");
    }
    StoreCType *type = StoreTypeOf(group->ctype);
    SepList *found = nullptr;
    int32_t count = 0;
    bool typed = true;
    // The scan goes on after a hit, because a second cell for the same location has to be noticed
    // and rejected.
    for (SepList *node = a->sep_list; node != nullptr; node = node->next) {
      if (!IsCellAt(node->sep, loc)) continue;
      count++;
      found = node;
      const StoreCType *t =
          node->sep->tag == SEP_DATA_AT ? node->sep->data_at.type : node->sep->undef_data_at.type;
      if (!StoreCTypeEqual(t, type)) typed = false;
    }
    StoreCTypeFree(type);
    if (count == 0) FatalSymexecError("Asm exit is missing a register resource");
    if (count > 1 || !typed) {
      FatalSymexecError("Asm exit requires one correctly typed resource per register location");
    }
    // The final value is filed under the first operand of the group. Groups without an output drop
    // it, and an undefined cell leaves null, which step 5 reports.
    if (found->sep->tag == SEP_DATA_AT && unit->operands[group->first].output) {
      finals[group->first] = ExprValDeepCopy(found->sep->data_at.value);
    }
    // Cell and binder go together. From here on, a remaining mention of the location would refer
    // to a variable that is no longer bound.
    a->sep_list = SepListRemove(found, a->sep_list);
    BinderGroupRemoveById(&a->exist_list, id);
    BinderGroupRemoveById(&a->given_vars, id);
  }
  // 3. No location escapes.
  EscapeScan scan{&locations, false};
  // This must wait until the cells of all groups are gone, as a register's own cell would
  // otherwise count as an escape. Final values are scanned separately, since they have already
  // left the state.
  AssertionForEachExprVal(a, ScanEscape, &scan);
  for (ExprVal *f : finals) scan.found = scan.found || Escapes(f, locations);
  if (scan.found) {
    for (ExprVal *f : finals) ExprValFree(f);
    FatalSymexecError("Asm register location escapes into the C successor or output value");
  }
  // 4. An impossible exit continues nowhere.
  if (DropIfRefuted(a, *witnesses, env)) {
    for (ExprVal *f : finals) ExprValFree(f);
    return;
  }
  // 5. Final values of the register outputs, cast to their own type.
  std::vector<uint32_t> outputs;
  for (uint32_t k = 0; k < n; k++) {
    const AsmOperand *op = &unit->operands[k];
    if (!op->output || op->kind != ASM_REG) continue;
    if (finals[k] == nullptr) {
      for (ExprVal *f : finals) ExprValFree(f);
      FatalSymexecError("Asm register output op%%%u has no final value", k);
    }
    outputs.push_back(k);
  }
  BinderGroup none;
  BinderGroupInit(&none);
  CexprExecStateSet *set = CexprExecStateSetNew();
  // From here the set owns a. The stack starts empty, so after the casts it holds just the output
  // values.
  set->states = CexprExecStateNew(a, ExprValListNew(), nullptr, none, nullptr);
  for (uint32_t k : outputs) {
    Nimbratype *type = TransType(unit->operands[k].ctype);
    // Each state needs its own copy, and the cast may hand back a different set of states. This is
    // why finals is freed only after the loop.
    for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
      StackPush(s, ExprValDeepCopy(finals[k]));
    }
    set = StackCast(set, type, type, env);
    NimbratypeFree(type);
  }
  for (ExprVal *f : finals) ExprValFree(f);
  *witnesses = WitnessSetMerge(*witnesses, set->witnesses);
  set->witnesses = nullptr;
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    std::vector<ExprVal *> values(outputs.size(), nullptr);
    // Values were pushed in output order, so the last output is on top and the array is filled
    // from its end.
    for (size_t j = outputs.size(); j-- > 0;) values[j] = StackPop(s);
    // 6. Outputs that may overlap.
    for (size_t x = 0; x < outputs.size(); x++) {
      // Each pair is checked before the first store, so the relation of the targets is judged on
      // the state as the asm left it. With three outputs the pairs are 0-1, 0-2 and 1-2.
      for (size_t y = x + 1; y < outputs.size(); y++) {
        Nimbratype *t1 = TransType(unit->operands[outputs[x]].ctype);
        Nimbratype *t2 = TransType(unit->operands[outputs[y]].ctype);
        bool ok = OutputsCompatible(s->assertion, ListAt(inv->output_addresses, outputs[x]), t1,
                                    values[x], ListAt(inv->output_addresses, outputs[y]), t2,
                                    values[y], env);
        NimbratypeFree(t1);
        NimbratypeFree(t2);
        if (!ok) {
          for (ExprVal *v : values) ExprValFree(v);
          FatalSymexecError(
              "Unsupported overlapping asm register copyout targets (or target relation is not "
              "proved)");
        }
      }
    }
    // 7. The stores, in output order.
    Assertion *state = s->assertion;
    // The state is detached because the stores below replace it step by step; the set is later
    // freed without it.
    s->assertion = nullptr;
    for (size_t j = 0; j < outputs.size(); j++) {
      Nimbratype *type = TransType(unit->operands[outputs[j]].ctype);
      ExecOutcome written{nullptr, nullptr};
      // The store takes over the state, the address copy and the value, whereas the type stays
      // with this function and is freed after the call.
      StoreToAddress(&written, state, ExprValDeepCopy(ListAt(inv->output_addresses, outputs[j])),
                     type, values[j], env, location);
      values[j] = nullptr;
      NimbratypeFree(type);
      // The next store continues from one state, so a store that splits the state or yields none
      // breaks the loop's assumption.
      ASM_CHECK(written.states != nullptr && written.states->next == nullptr,
                "written.states != NULL");
      state = written.states->assertion;
      written.states->assertion = nullptr;
      AssertionListFree(written.states);
      *witnesses = WitnessSetMerge(*witnesses, written.witnesses);
    }
    // 8. The temporary records of the capture state.
    for (TempRecordEntry *t = inv->capture->temps; t != nullptr; t = t->next) {
      state = ReleaseTempRecord(state, t->addr, t->type, env);
    }
    *out = AssertionListAppend(state, *out);
  }
  CexprExecStateSetFree(set);
}

}  // namespace

void AsmExitCopyOut(ExecOutcome *result, AsmInvocation *inv, AssertionList *exits, SymbolEnv *env,
                    const SourceLocation *location) {
  AssertionList *out = nullptr;
  WitnessSet *witnesses = WitnessSetNew();
  while (exits != nullptr) {
    // The exits are consumed: list nodes are freed here and each state passes to CopyOutOne. If
    // all of them are refuted, the result holds an empty list together with the witnesses.
    AssertionList *next = exits->next;
    Assertion *a = exits->assertion;
    free(exits);
    exits = next;
    if (a != nullptr) CopyOutOne(a, inv, &out, &witnesses, env, location);
  }
  ExecOutcomeSet(result, out, witnesses);
}

// ---- Annotation view -----------------------------------------------------------------------

void AsmAssertionBind(Assertion *a, AsmInvocation *inv, int32_t direction, SymbolEnv *env) {
  // Direction 1 turns the machine view into the annotation view, in which operand names are
  // ordinary program variables; other values turn it back. The two calls must be paired, because
  // the way back expects the bindings that the way there has made.
  const AsmUnit *unit = inv->unit;
  if (a->local_list == nullptr) a->local_list = LocalListNew();
  for (uint32_t k = 0; k < unit->operand_count; k++) {
    const AsmOperand *op = &unit->operands[k];
    // An operand without such a variable can't be named by an annotation, and keeps its asm
    // binding in both views.
    if (op->assertion_var == nullptr) continue;
    ExprVal *address = nullptr;
    if (op->kind == ASM_IMM) {
      // An immediate has no storage in the machine, so the address of its variable is used. The
      // forward direction puts a temporary cell with the captured value there, which lets an
      // annotation read it like any other local.
      address = VarAddress(op);
    } else if (op->kind == ASM_MEM) {
      address = ExprValDeepCopy(ListAt(inv->output_addresses, k));
    } else {
      address = ExprValDeepCopy(ListAt(inv->register_locations, op->group));
    }
    if (direction == 1) {
      if (op->kind == ASM_IMM) {
        Nimbratype *type = TransType(op->ctype);
        AssertionAddSep(a, SepNewDataAt(ExprValDeepCopy(address), type,
                                        ExprValDeepCopy(ListAt(inv->inputs, k))));
      }
      ASM_CHECK(LocalInsert(op->assertion_var->id, address, a->local_list) == 1,
                "LocalInsert(b->assertion_var->id, address, a->local_list)");
      // The asm binding is taken out under the same id with which the other direction puts it
      // back, so the copy-out check finds it again.
      if (op->kind != ASM_IMM) LocalRemove(inv->member_local_ids[k], a->local_list);
    } else {
      LocalRemove(op->assertion_var->id, a->local_list);
      if (op->kind != ASM_IMM) {
        ASM_CHECK(LocalInsertAsm(inv->member_local_ids[k], op->kind == ASM_REG ? T_ASM_VALUE : T_ASM_MEM,
                                 OperandName(op), address, a->local_list) == 1,
                  "LocalInsertAsm(p->member_local_ids[i], b->kind == ASM_REG ? T_ASM_VALUE : "
                  "T_ASM_MEM, b->annotation->name, address, a->local_list)");
      }
      // An annotation state need not declare the register location itself. Binding it again here
      // keeps CopyOutOne from rejecting the exit for a lost scope.
      if (op->kind == ASM_REG && VarIdOf(address) >= 0 &&
          BinderGroupFindById(&a->exist_list, VarIdOf(address)) == nullptr) {
        AssertionDeclareExistVar(a, VarIdOf(address), env);
      }
      if (op->kind == ASM_IMM) {
        // Removes the cells made for an immediate, which must not pass into the machine state. The
        // next node is read first, as removal may free the current one.
        for (SepList *node = a->sep_list; node != nullptr;) {
          SepList *next = node->next;
          if (IsCellAt(node->sep, address)) a->sep_list = SepListRemove(node, a->sep_list);
          node = next;
        }
      }
    }
    ExprValFree(address);
  }
}

namespace {

bool IsOperandVar(const AsmUnit *unit, int32_t id) {
  for (uint32_t k = 0; k < unit->operand_count; k++) {
    if (unit->operands[k].assertion_var != nullptr && unit->operands[k].assertion_var->id == id) return true;
  }
  return false;
}

bool IsRegisterOrImmediateCell(const Sep *sep, AsmInvocation *inv) {
  // Register cells are recognised by their location, and immediate cells by the address of the
  // operand's variable. The address term is new on each round, so it is freed before the answer is
  // given.
  for (ExprValListNode *l = inv->register_locations != nullptr ? inv->register_locations->head : nullptr;
       l != nullptr; l = l->next) {
    if (l->value != nullptr && IsCellAt(sep, l->value)) return true;
  }
  for (uint32_t k = 0; k < inv->unit->operand_count; k++) {
    const AsmOperand *op = &inv->unit->operands[k];
    if (op->kind != ASM_IMM || op->assertion_var == nullptr) continue;
    ExprVal *address = VarAddress(op);
    bool hit = IsCellAt(sep, address);
    ExprValFree(address);
    if (hit) return true;
  }
  return false;
}

}  // namespace

void AsmAnnotationFrameInfer(AssertionList *annotation, const AssertionList *machine,
                             AsmInvocation *inv, const StringList *scopes, SymbolEnv *env) {
  // Extends each annotation state in place; the machine state is only read. The order matters: the
  // missing bindings are added first, so that the target copied for the frame match already
  // contains them.
  const AsmUnit *unit = inv->unit;
  // The machine list must not be empty: its first state is the one against which the annotation is
  // completed.
  const Assertion *m = machine != nullptr ? machine->assertion : nullptr;
  ASM_CHECK(m != nullptr, "machine != NULL");
  for (AssertionList *node = annotation; node != nullptr; node = node->next) {
    Assertion *s = node->assertion;
    if (s == nullptr) continue;
    // 1. Immediate cells hold the immediate values.
    for (uint32_t k = 0; k < unit->operand_count; k++) {
      const AsmOperand *op = &unit->operands[k];
      if (op->kind != ASM_IMM || op->assertion_var == nullptr) continue;
      ExprVal *address = VarAddress(op);
      for (SepList *c = s->sep_list; c != nullptr; c = c->next) {
        if (c->sep != nullptr && c->sep->tag == SEP_DATA_AT && ExprValEqual(c->sep->data_at.addr, address)) {
          // An annotation may give the cell's value a name of its own, say v. The added equation
          // ties v to the value captured for the operand, so facts about the immediate carry over.
          AssertionAddProp(s, PropNewCompare(PROP_EQ, ExprValDeepCopy(c->sep->data_at.value),
                                             ExprValDeepCopy(ListAt(inv->inputs, k))));
        }
      }
      ExprValFree(address);
    }
    // 2. The machine's plain bindings that the annotation lacks.
    if (s->local_list == nullptr) s->local_list = LocalListNew();
    if (m->local_list != nullptr) {
      std::vector<const LocalListEntry *> entries;
      for (const LocalListEntry *v = m->local_list->head; v != nullptr; v = v->next) entries.push_back(v);
      for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const LocalListEntry *v = *it;
        // Operand names are left out because their bindings come from AsmAssertionBind.
        if (v->kind != T_LOCAL_PLAIN || IsOperandVar(unit, v->id)) continue;
        // Where the annotation binds a variable itself, its binding wins over the machine's.
        if (LocalFindEntry(v->id, s->local_list) != nullptr) continue;
        ASM_CHECK(LocalInsert(v->id, v->value, s->local_list) == 1,
                  "LocalInsert(v->id, v->value, t->head->local_list)");
      }
    }
    // 3. The frame: what the machine state holds beyond the annotation.
    Assertion *target = AssertionDeepCopy(s);
    // Only bindings and resources are to be matched here, so the propositions are removed from the
    // copy; s keeps its own.
    PropListFree(target->prop_list);
    target->prop_list = nullptr;
    Assertion *source = AssertionDeepCopy(m);
    SolveResult *solved;
    {
      QuietTrace quiet;
      solved = EntailPreconditionPlain(source, target, scopes, env);
    }
    AssertionFree(target);
    if (solved == nullptr) {
      // As in OutputsCompatible, a null result leaves the source state with the caller.
      AssertionFree(source);
      FatalSymexecError("Cannot infer the C resource frame for an asm annotation");
    }
    // 4. The frame's atoms, binders, function-pointer specifications and the
    // capture state's side propositions join the annotation state.
    Assertion *frame = solved->residual;
    for (SepList *c = frame != nullptr ? frame->sep_list : nullptr; c != nullptr; c = c->next) {
      // Register and immediate cells have to be stated by the annotation itself. Adding them from
      // the frame would hide an annotation that forgot one.
      if (c->sep == nullptr || IsRegisterOrImmediateCell(c->sep, inv)) continue;
      AssertionAddSep(s, SepDeepCopy(c->sep));
    }
    if (frame != nullptr) {
      size_t count = BinderGroupSize(&frame->exist_list);
      for (size_t i = 0; i < count; i++) {
        BinderDecl *decl = BinderGroupAt(&frame->exist_list, i);
        // Binders that the machine state already has are not repeated, nor those the annotation
        // has; what remains came in with the match. The cast only serves the lookup, which changes
        // nothing.
        if (BinderGroupFindById(const_cast<BinderGroup *>(&m->exist_list), decl->id) != nullptr) continue;
        if (BinderGroupFindById(&s->exist_list, decl->id) != nullptr) continue;
        BinderGroupAddCopy(&s->exist_list, decl);
      }
      if (frame->fp_spec_list != nullptr) {
        s->fp_spec_list = FPSpecListConcat(s->fp_spec_list, FPSpecListDeepCopy(frame->fp_spec_list));
      }
    }
    // Conditions collected while the operands were evaluated live in the capture state, not in its
    // assertion, so they would be lost to the annotation without this step.
    for (PropList *p = inv->capture != nullptr ? inv->capture->side_props : nullptr; p != nullptr;
         p = p->next) {
      AssertionAddProp(s, PropDeepCopy(p->prop));
    }
    // What was taken from the frame was copied, because the frame is freed here with the result.
    SolveResultFree(solved);
  }
}

// ---- The statement ----------------------------------------------------------------------------

void InlineAsmInvocationExec(ExecOutcome *result, AssertionList *states, AsmUnit *unit,
                             SymbolEnv *env, const SourceLocation *location) {
  // Capture runs before the template is parsed, so an error in evaluating an operand is reported
  // ahead of one in the template.
  AsmCapture *capture = AsmInvocationCapture(states, unit, env);
  AsmProgram *program = AsmTemplateParse(unit, env);
  Diagnostic *warning = DiagnosticNewWarningOfKind(
      "Inline assembly symbolic execution; machine/boundary proof dependencies pending",
      location != nullptr ? location->file : nullptr, location != nullptr ? location->line : 0,
      location != nullptr ? location->column : 0, DIAG_SYMEXEC);
  VerifyReport *report = VerifyReportCurrent();
  // A report takes the warning over, while without one it is freed at the end. The notes added in
  // the loop go through the same pointer in both cases.
  if (report != nullptr) VerifyReportAddDiagnostic(report, warning);
  func_info *func = EnvFindFuncInfoById(static_cast<int32_t>(unit->function_id), env);
  const char *fname = func != nullptr && func->name != nullptr ? func->name : "?";
  bool trace = Tracing();
  AssertionList *successors = nullptr;
  WitnessSet *witnesses = capture->witnesses;
  // The witnesses now belong to this function, so that freeing the capture does not destroy them.
  capture->witnesses = nullptr;
  for (AsmInvocation *inv = capture->invocations; inv != nullptr; inv = inv->next) {
    if (trace) {
      TraceHeading(3, "Asm unit %u invocation %u: captured C state", unit->id, inv->id);
      TraceBlockOwned(nullptr, AssertionToStrInner(inv->captured, env));
      TraceHeading(3, "Asm unit %u invocation %u: machine entry", unit->id, inv->id);
      TraceBlockOwned(nullptr, AssertionToStrInner(inv->entry, env));
    }
    // Made before the run, because the machine writes into it while executing.
    AsmInvocationEvidence *evidence = AsmInvocationEvidenceNew(inv, program);
    ExecOutcome machine{nullptr, nullptr};
    InlineAsmMachineRun(&machine, program, inv, env, location, evidence);
    uint32_t exits = 0;
    for (AssertionList *e = machine.states; e != nullptr;) {
      AssertionList *next = e->next;
      Assertion *exit = e->assertion;
      free(e);
      e = next;
      exits++;
      if (trace) {
        TraceHeading(3, "Asm unit %u invocation %u: machine exit %u", unit->id, inv->id, exits);
        TraceBlockOwned(nullptr, AssertionToStrInner(exit, env));
      }
      ExecOutcome copied{nullptr, nullptr};
      // The copy-out consumes its input, so it gets a copy; the exit itself is still needed for
      // the evidence.
      AsmExitCopyOut(&copied, inv, AssertionListAppend(AssertionDeepCopy(exit), nullptr), env, location);
      if (trace) {
        TraceHeading(3, "Asm unit %u invocation %u: C successor %u", unit->id, inv->id, exits);
        TraceBlockOwned(nullptr, AssertionListToStrInner(copied.states, env));
      }
      // Must come before the concatenation, which links this exit's successors into the full list.
      // Until then copied.states holds just those belonging to this exit.
      AsmEvidenceRecordExit(evidence, exit, copied.states);
      successors = AssertionListConcat(successors, copied.states);
      witnesses = WitnessSetMerge(witnesses, copied.witnesses);
    }
    char note[512];
    // The length limit cuts a very long function name short instead of overrunning the buffer.
    snprintf(note, sizeof note,
             "%s_asm_u%u_call%u: %u correlated exit(s), machine/boundary proof dependencies pending.",
             fname, unit->id, inv->id, exits);
    DiagnosticAddNote(warning, note);
    witnesses = WitnessSetMerge(witnesses, machine.witnesses);
    // Appended after the merges of this round, to the set that they return. The evidence outlives
    // the program and the capture freed below, so it must not depend on their storage.
    witnesses->asm_evidence = AsmEvidenceListAppend(witnesses->asm_evidence, evidence);
  }
  if (report == nullptr) DiagnosticFree(warning);
  AsmProgramFree(program);
  AsmCaptureFree(capture);
  // Annotations inside the template moved the current location; what the
  // caller reports next (the checks of these witnesses) is the statement's.
  if (location != nullptr) SetCurrentLocationFrom(location);
  ExecOutcomeSet(result, successors, witnesses);
}
