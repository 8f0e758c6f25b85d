/*
 * Executes the instruction list of an asm statement symbolically, turning the captured C state
 * into the assertions that hold at its exits and collecting witnesses on the way. Each machine
 * state is a CexprExecState whose stack keeps eight fixed entries at the bottom, six flags and the
 * two operands of the last comparison, with operand values pushed above them. Registers are
 * data_at cells inside the assertion, so they and the asm LOCAL bindings are detached before C
 * memory or entailment code sees it, then reattached. InlineAsmMachineRun chooses between one pass
 * in topological order and a worklist that handles cycles and annotations. Both pass plain
 * instructions to AsmInstrExec, which reads operands, computes and writes back, and conditional
 * jumps to AsmJccSplit.
 */
#include "SymExec/SymExec/InlineAsmMachine.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecInternal.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/CexprExecWrap.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmAlu.h"
#include "SymExec/SymExec/InlineAsmAssertion.h"
#include "SymExec/SymExec/InlineAsmEvidence.h"
#include "SymExec/middle_end/AssignExec.h"
#include "SymExec/middle_end/PSExec.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/SymExec/InlineAsmProgram.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Utility/OperatorTranser.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/inner_format.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/settings.h"
#include "common/trace.h"
#include "compiler/logic_type.h"
#include "frontend/inline_asm.h"
#include "frontend/partial_stmt.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/stmt_lower.h"

namespace {

constexpr const char *kPath = "SymExec/SymExec/InlineAsmMachine";
constexpr uint32_t kAtypeZ = 1;  // the integer type

// An internal check that names its condition as written in the message.
#define ASM_CHECK(cond, text) \
  ((cond) ? (void)0 : FatalInternalError("Internal check failed: %s (%s:%d)", text, kPath, __LINE__))

// ---- Lists and the machine entries ------------------------------------------------

ExprVal *ListAt(const ExprValList *list, uint32_t i) {
  // Gives a borrowed value, or null when the list is null, shorter than i + 1, or holds an empty
  // entry there. Callers that need a value check for null themselves, and those that keep it make
  // a deep copy.
  if (list == nullptr) return nullptr;
  const ExprValListNode *node = list->head;
  for (uint32_t k = 0; node != nullptr && k < i; k++) node = node->next;
  return node != nullptr ? node->value : nullptr;
}

// Entry k (0 CF ... 5 AF, 6 left, 7 right) of the eight at the stack's bottom.
ExprValListNode *MachineEntry(CexprExecState *state, int32_t k) {
  int32_t length = ExprValListLength(state->stack);
  ORVO_CHECK_AT(kPath, length >= kAsmMachineStackEntries);
  // The list head is the stack's top, so the machine entries are counted from the far end. With
  // two operands pushed the length is 10, CF sits at index 10 - 8 + 0 = 2 and the right comparison
  // operand at index 9.
  ExprValListNode *node = state->stack->head;
  for (int32_t i = 0; i < length - kAsmMachineStackEntries + k; i++) node = node->next;
  return node;
}

// The flags come out as deep copies, so the caller may change or drop them while the state keeps
// its own. An undefined flag stays null.
void ReadFlags(CexprExecState *state, AsmFlags *flags) {
  for (int32_t k = 0; k < kAsmFlagCount; k++) {
    ExprVal *v = MachineEntry(state, k)->value;
    flags->flag[k] = v != nullptr ? ExprValDeepCopy(v) : nullptr;
  }
}

// Takes the flag terms over.
void WriteFlags(CexprExecState *state, AsmFlags *flags) {
  for (int32_t k = 0; k < kAsmFlagCount; k++) {
    ExprValListNode *node = MachineEntry(state, k);
    ExprValFree(node->value);
    node->value = flags->flag[k];
    // Emptying the struct as the terms move leaves each with one owner, so a later clear of flags
    // cannot free what the stack now holds.
    flags->flag[k] = nullptr;
  }
}

// Takes both over (null: empty).
void WriteCompare(CexprExecState *state, ExprVal *left, ExprVal *right) {
  ExprValListNode *l = MachineEntry(state, 6);
  ExprValListNode *r = MachineEntry(state, 7);
  // The old operands are freed before the new ones are stored, so left and right must be fresh
  // values and not the entries already on this stack.
  ExprValFree(l->value);
  ExprValFree(r->value);
  l->value = left;
  r->value = right;
}

// Eight null entries mean that no flag is defined and no comparison is remembered, so a jump that
// comes before any flag-setting instruction is stopped in AsmJccSplit.
ExprValList *EmptyMachineEntries() {
  ExprValList *list = ExprValListNew();
  for (int32_t k = 0; k < kAsmMachineStackEntries; k++) list = ExprValListAppend(nullptr, list);
  return list;
}

// Copies one state without following its next link. Assertion, stack, side propositions and
// binders are all duplicated, so both sides can then be changed or freed separately.
CexprExecState *StateCopy(const CexprExecState *s) {
  BinderGroup binders;
  BinderGroupCopy(&binders, &s->binders);
  CexprExecState *copy =
      CexprExecStateNew(AssertionDeepCopy(s->assertion), ExprValListDeepCopy(s->stack),
                        PropListDeepCopy(s->side_props), binders, nullptr);
  CexprExecStateCopyTemps(copy, s);
  return copy;
}

// Takes a single state: its next link is cleared first, so a list passed here would lose
// everything after its head. Whole lists are joined with CexprExecStateListConcat.
CexprExecState *Append(CexprExecState *list, CexprExecState *state) {
  state->next = nullptr;
  return CexprExecStateListConcat(list, state);
}

// Leaves the set empty but alive, so a caller can walk the old list while it builds a new one, and
// freeing the set does not free the states taken out.
CexprExecState *TakeStates(CexprExecStateSet *set) {
  CexprExecState *states = set->states;
  set->states = nullptr;
  return states;
}

// A set holding list, with a fresh witness set.
CexprExecStateSet *SetOf(CexprExecState *list) {
  // The fresh witness set keeps one step's witnesses apart from those already gathered, until
  // Dissolve merges them exactly once.
  CexprExecStateSet *set = CexprExecStateSetNew();
  set->states = list;
  return set;
}

// Frees set, merging its witnesses into *witnesses; gives its states.
CexprExecState *Dissolve(CexprExecStateSet *set, WitnessSet **witnesses) {
  CexprExecState *states = TakeStates(set);
  *witnesses = WitnessSetMerge(*witnesses, set->witnesses);
  // The merge has taken the witnesses over, so the link is cut before the set is freed.
  set->witnesses = nullptr;
  CexprExecStateSetFree(set);
  return states;
}

// ---- Operand views ------------------------------------------------------------------

bool IsSignedInt32(const Nimbratype *t) { return t != nullptr && t->t == NT_INT32 && !t->is_unsigned; }

// The facts of the state's assertion without its asm parts (new).
PropList *MachineFacts(const Assertion *assertion, AsmInvocation *inv, SymbolEnv *env) {
  // Works on a private copy, so the caller's assertion is untouched. The parts are put back before
  // the copy is freed, which releases them together with it.
  Assertion *copy = AssertionDeepCopy(assertion);
  AsmDetachedParts parts;
  AsmPartsDetach(copy, inv, &parts);
  PropList *facts = LocalFacts(copy, env);
  AsmPartsReattach(copy, &parts, env);
  AssertionFree(copy);
  return facts;
}

ExprVal *Const32() { return ExprValNewConst(32); }

// The value of a register operand in state (new); fatal when it has none.
ExprVal *RegisterValue(CexprExecState *state, AsmInvocation *inv, uint32_t number,
                       SymbolEnv *env) {
  // An undef_data_at cell means that the register exists but holds no value yet. Reading it is an
  // error in the asm program, reported with the assertion as a hint, and is not treated as an
  // arbitrary value.
  Sep *cell = AsmRegisterCell(state->assertion, inv, number);
  if (cell->tag != SEP_DATA_AT) {
    char *text = AssertionToStrInner(state->assertion, env);
    AddErrorHint("Current asm assertion before read:\n%s", text);
    free(text);
    FatalSymexecError("Asm reads register op%%%u before it has a value", number);
  }
  return ExprValDeepCopy(cell->data_at.value);
}

// Reads memory at address with type on state's assertion without asm parts;
// the states that result carry state's stack with the value pushed.
CexprExecState *ReadMemory(CexprExecState *state, ExprVal *address, const Nimbratype *type,
                           AsmInvocation *inv, WitnessSet **witnesses, SymbolEnv *env) {
  // Both state and address are taken over. The read runs on a temporary state with an empty stack,
  // so the machine entries never pass through the C memory code, and each result gets a copy of
  // the original stack afterwards.
  AsmDetachedParts parts;
  AsmPartsDetach(state->assertion, inv, &parts);
  BinderGroup binders;
  BinderGroupCopy(&binders, &state->binders);
  CexprExecState *one = CexprExecStateNew(state->assertion, ExprValListNew(),
                                          PropListDeepCopy(state->side_props), binders, nullptr);
  state->assertion = nullptr;
  StackPush(one, address);
  CexprExecState *read = Dissolve(StackReadMemory(SetOf(one), type, env), witnesses);
  CexprExecState *out = nullptr;
  while (read != nullptr) {
    CexprExecState *next = read->next;
    ExprVal *value = StackPop(read);
    // This is a shallow copy. The last result keeps it as it is and so consumes the original
    // parts, while the earlier ones replace every member with a deep copy. With three results, two
    // get copies and the third gets the originals.
    AsmDetachedParts mine = parts;
    if (next != nullptr) {
      // Every result needs its own copy of the parts.
      mine.cells = SepListDeepCopy(parts.cells);
      mine.operands = LocalListCopy(parts.operands);
      BinderGroupCopy(&mine.exists, &parts.exists);
      mine.props = PropListDeepCopy(parts.props);
    }
    AsmPartsReattach(read->assertion, &mine, env);
    CexprExecState *s = CexprExecStateNew(read->assertion, ExprValListDeepCopy(state->stack),
                                          read->side_props, read->binders, nullptr);
    CexprExecStateCopyTemps(s, state);
    read->assertion = nullptr;
    read->side_props = nullptr;
    // The binders now belong to s. Resetting them here keeps CexprExecStateFree(read) from freeing
    // them a second time, as the null assignments do for the assertion and the side propositions.
    BinderGroupInit(&read->binders);
    StackPush(s, value);
    out = Append(out, s);
    CexprExecStateFree(read);
    read = next;
  }
  CexprExecStateFree(state);
  return out;
}

const AsmUnit *UnitOf(const AsmInvocation *inv) { return inv->unit; }

// ---- Traces ---------------------------------------------------------------------------

bool Tracing() { return TraceEnabled() && QuietOutput == 0; }

void TraceStates(const CexprExecState *list, SymbolEnv *env) {
  if (list == nullptr) {
    TraceLine("No reachable successor states.");
    return;
  }
  uint32_t n = 1;
  for (const CexprExecState *s = list; s != nullptr; s = s->next, n++) {
    TraceLine("Path %u", n);
    TraceBlockOwned(nullptr, AssertionToStrInner(s->assertion, env));
    TraceWrite("Flags:");
    int32_t length = ExprValListLength(s->stack);
    const ExprValListNode *node = s->stack != nullptr ? s->stack->head : nullptr;
    // Skips the operand values above the machine entries, as MachineEntry does, but tolerates a
    // missing or short stack: the flags are then printed as undefined and no check fires.
    for (int32_t i = 0; i < length - kAsmMachineStackEntries && node != nullptr; i++) node = node->next;
    for (int32_t k = 0; k < kAsmFlagCount; k++) {
      const ExprVal *v = node != nullptr ? node->value : nullptr;
      if (v == nullptr) {
        TraceWrite(" %s=%s", AsmFlagName(k), "undefined");
      } else {
        char *text = ExprValToStrInner(v, env);
        TraceWrite(" %s=%s", AsmFlagName(k), text);
        free(text);
      }
      if (node != nullptr) node = node->next;
    }
    TraceNewline();
  }
}

// ---- Cutpoints --------------------------------------------------------------------------

struct CutpointCache {
  // The lowered statements are kept for the whole run, so every arrival at one annotation runs the
  // same statement objects and finds the runtime records left by earlier arrivals. Worklist frees
  // them when the run ends.
  PartialStmtList *stmts = nullptr;
  // The live flags that were defined at the first arrival. It is set once and then serves as the
  // contract for later arrivals, with mask_set telling a mask of 0 from one not taken yet.
  uint32_t mask = 0;
  bool mask_set = false;
  AsmCutpoint *record = nullptr;
};

bool IsCutpointKind(int32_t kind) {
  return kind == PS_INV || kind == PS_ASSERT || kind == PS_BRANCH_JOIN;
}

// Sets the environment's current asm invocation for one statement run and
// clears it on every way out.
class CurrentInvocation {
 public:
  CurrentInvocation(SymbolEnv *env, AsmInvocation *inv) : env_(env) { env_->asm_invocation = inv; }
  ~CurrentInvocation() { env_->asm_invocation = nullptr; }
  CurrentInvocation(const CurrentInvocation &) = delete;
  CurrentInvocation &operator=(const CurrentInvocation &) = delete;

 private:
  SymbolEnv *env_;
};

// Bit k is set when flag k has no value. With only CF (0) and AF (5) undefined the result is 1 +
// 32 = 33.
uint32_t UndefinedFlags(CexprExecState *state) {
  uint32_t mask = 0;
  for (int32_t k = 0; k < kAsmFlagCount; k++) {
    if (MachineEntry(state, k)->value == nullptr) mask |= 1u << k;
  }
  return mask;
}

CexprExecState *AppendMachineState(CexprExecState *list, const CexprExecState *state) {
  return Append(list, StateCopy(state));
}

// matched tells Worklist that the state starts again from an annotation assertion, which lets the
// path pass instructions it has already visited.
struct Arrival {
  CexprExecState *state;
  bool matched;
};

// Runs the annotation at instr on one arriving state (taken over); gives the
// states that continue, each with whether it restarts at a matched cutpoint.
std::vector<Arrival> RunAnnotation(const AsmInstr *instr, CutpointCache *cache,
                                   CexprExecState *state, AsmInvocation *inv,
                                   AsmInvocationEvidence *evidence, WitnessSet **witnesses,
                                   SymbolEnv *env) {
  if (cache->stmts == nullptr) {
    // Lowering takes the item's parts over: every run lowers its own copy,
    // so the next invocation finds the program's annotation whole.
    PartialProgram *item = AsmAnnotationItemCopy(instr->annotation);
    cache->stmts = ParsedStmtToPartialStmts(item, nullptr);
    PartialProgramFree(item);
    // An asm annotation: its expressions were checked with the unit, where
    // the operands were declared under their Operands names.
    for (PartialStmtListNode *n = cache->stmts != nullptr ? cache->stmts->head : nullptr;
         n != nullptr; n = n->next) {
      if (n->stmt != nullptr) n->stmt->checked = 1;
    }
  }
  PartialStmt *first = cache->stmts != nullptr && cache->stmts->head != nullptr
                           ? cache->stmts->head->stmt
                           : nullptr;
  int32_t kind = first != nullptr ? first->kind : PS_EMPTY;
  bool cutpoint = IsCutpointKind(kind);
  if (cutpoint && cache->record == nullptr) {
    cache->record = static_cast<AsmCutpoint *>(calloc(1, sizeof(AsmCutpoint)));
    cache->record->annotation = instr->index;
    cache->record->next = evidence != nullptr ? evidence->cutpoints : nullptr;
    if (evidence != nullptr) evidence->cutpoints = cache->record;
  }
  // Keeps the flags that are both live here and defined in this state. With live = 35 (bits 0, 1
  // and 5) and bits 0 and 5 undefined, the mask is 35 & ~33 = 2.
  uint32_t mask = instr->live & ~UndefinedFlags(state);
  if (cutpoint) {
    if (!cache->mask_set) {
      cache->mask = mask;
      // The first arrival fixes which flags the code after the cutpoint may rely on. A later one
      // may define more but not fewer: first 3 then 1 leaves 3 & ~1 = 2 and stops the run, while
      // first 1 then 3 leaves 0 and passes.
      cache->mask_set = true;
    } else if ((cache->mask & ~mask) != 0) {
      FatalSymexecError("An asm cutpoint is reached with a previously defined flag undefined");
    }
  }
  // The annotation runs on a bound copy. The arriving state itself is kept until the end because
  // its stack is copied into every result.
  Assertion *view = AssertionDeepCopy(state->assertion);
  AsmAssertionBind(view, inv, 1, env);
  // Cleared before the statements run, so that a matched flag seen on a result was set by this
  // annotation and not carried in from an earlier one.
  AssertionSetMatched(view, 0);
  SymState *pre = SymStateNewNormal(AssertionListAppend(view, nullptr));
  {
    CurrentInvocation current(env, inv);
    for (PartialStmtListNode *n = cache->stmts != nullptr ? cache->stmts->head : nullptr;
         n != nullptr; n = n->next) {
      SymState *post = nullptr;
      PSExec(pre, &post, n->stmt, env, witnesses);
      pre = post;
      // A null post state means that nothing continues. The results stay empty and this path ends
      // at the annotation.
      if (pre == nullptr) break;
    }
  }
  AssertionList *results = nullptr;
  if (pre != nullptr) {
    results = pre->normal;
    pre->normal = nullptr;
    SymStateFree(pre);
  }
  if (kind == PS_INV) {
    // Marking must come before the leftovers are joined on: what the invariant produced counts as
    // matched, while the unmatched states added below keep the flag they carry.
    AssertionListSetMatched(results, 1);
    SymState *rest = InvariantTakeUnmatched(first);
    if (rest != nullptr) {
      results = AssertionListConcat(results, rest->normal);
      rest->normal = nullptr;
      SymStateFree(rest);
    }
  }
  std::vector<Arrival> out;
  AssertionList *cases = nullptr;
  for (AssertionList *node = results; node != nullptr;) {
    AssertionList *next = node->next;
    Assertion *a = node->assertion;
    free(node);
    node = next;
    if (a == nullptr) continue;
    bool matched = (kind == PS_INV || kind == PS_ASSERT) && a->matched != 0;
    // Undoes the binding made with 1 on the view before execution, because the machine
    // instructions that follow work on the unbound form.
    AsmAssertionBind(a, inv, 0, env);
    BinderGroup none;
    BinderGroupInit(&none);
    CexprExecState *s = CexprExecStateNew(a, ExprValListDeepCopy(state->stack), nullptr, none, nullptr);
    if (matched) {
      // A matched state stands for later arrivals too, so its flags cannot keep the terms of this
      // one. Those in the first arrival's mask become arbitrary 0 or 1 values and the rest become
      // undefined.
      AsmHavocFlags(s, cache->mask, env);
      cache->record->states = AppendMachineState(cache->record->states, s);
      cases = AssertionListAppend(AssertionDeepCopy(a), cases);
    } else if (cutpoint) {
      cache->record->reached = AssertionListAppend(AssertionDeepCopy(a), cache->record->reached);
      // The recorded copy gets arbitrary flags, while the state that continues keeps its exact
      // ones. A branch join is the exception: its continuing state loses the exact flags as well.
      CexprExecState *fresh = StateCopy(s);
      AsmHavocFlags(fresh, mask, env);
      cache->record->states = Append(cache->record->states, fresh);
      if (kind == PS_BRANCH_JOIN) AsmHavocFlags(s, mask, env);
    }
    out.push_back({s, matched});
  }
  // Cases from a later arrival replace the earlier ones. An arrival that yields none leaves the
  // recorded cases as they were.
  if ((kind == PS_INV || kind == PS_ASSERT) && cases != nullptr) {
    AssertionListFree(cache->record->cases);
    cache->record->cases = cases;
  } else {
    AssertionListFree(cases);
  }
  CexprExecStateFree(state);
  return out;
}

// ---- The two modes -----------------------------------------------------------------------

// Runs one instruction that is no jump, label or annotation on list.
CexprExecState *Step(const AsmInstr *instr, CexprExecState *list, AsmInvocation *inv,
                     WitnessSet **witnesses, SymbolEnv *env, const SourceLocation *location) {
  // A label changes nothing, so the list passes through without building a set. Anything else goes
  // through a temporary set whose witnesses are merged into the run's.
  if (instr->kind == ASM_LABEL) return list;
  return Dissolve(AsmInstrExec(SetOf(list), instr, inv, env, location), witnesses);
}

void Jcc(const AsmInstr *instr, CexprExecState *list, AsmInvocation *inv, WitnessSet **witnesses,
         CexprExecState **taken, CexprExecState **fall, SymbolEnv *env) {
  CexprExecStateSet *t = nullptr;
  CexprExecStateSet *f = nullptr;
  AsmJccSplit(SetOf(list), instr, inv, &t, &f, env);
  *taken = Dissolve(t, witnesses);
  *fall = Dissolve(f, witnesses);
}

// Depends on the jump kinds being contiguous in the enum from ASM_JE to ASM_JAE. A kind inserted
// between them would be taken for a conditional jump, and one added outside would be executed as a
// plain instruction.
bool IsConditionalJump(int32_t kind) { return kind >= ASM_JE && kind <= ASM_JAE; }

// The comparison a conditional jump makes of the comparison operands (the
// unsigned jumps on their unsigned views).
int32_t JumpCompareOp(int32_t kind) {
  // JL and JB both map to PROP_LT. The difference in signedness is made by the caller, which
  // converts the operands to unsigned views for JB through JAE before it builds the proposition.
  switch (static_cast<AsmInstrKind>(kind)) {
    case ASM_JE: return PROP_EQ;
    case ASM_JNE: return PROP_NEQ;
    case ASM_JL: return PROP_LT;
    case ASM_JLE: return PROP_LE;
    case ASM_JG: return PROP_GT;
    case ASM_JGE: return PROP_GE;
    case ASM_JB: return PROP_LT;
    case ASM_JBE: return PROP_LE;
    case ASM_JA: return PROP_GT;
    case ASM_JAE: return PROP_GE;
    case ASM32_MOV: case ASM32_ADD: case ASM32_SUB: case ASM32_INC: case ASM32_DEC:
    case ASM32_NEG: case ASM32_AND: case ASM32_OR: case ASM32_XOR: case ASM32_NOT:
    case ASM32_SHL: case ASM32_SHR: case ASM32_SAR: case ASM32_CMP: case ASM32_TEST:
    case ASM_JMP: case ASM64_MOVQ: case ASM64_LEAQ: case ASM_LABEL: case ASM_ANNOTATION:
      break;
  }
  FatalInternalError("AsmJccSplit: not a conditional jump kind %d", kind);
}

// Each instruction runs once, on all the states that reach it together. lists[i] gathers the
// states waiting before instruction i, and fallthrough and jumps add to the slots of their
// successors.
CexprExecState *StraightLine(const std::vector<const AsmInstr *> &by_index, CexprExecState *start,
                             AsmInvocation *inv, WitnessSet **witnesses, SymbolEnv *env,
                             const SourceLocation *location) {
  // Slot 0 of by_index is padding. For three instructions n is 3, slots 1 to 3 hold waiting states
  // and slot 4 the exits. For an empty program slot 1 is already the exit slot, so the start state
  // comes straight back.
  size_t n = by_index.size() - 1;  // instructions 1..n; n + 1 collects the exits
  std::vector<CexprExecState *> lists(n + 2, nullptr);
  lists[1] = start;
  std::vector<const AsmInstr *> order;
  for (size_t i = 1; i <= n; i++) order.push_back(by_index[i]);
  // The order must place every predecessor before its successors, since a slot is emptied once.
  // Backward jumps in the text are fine as long as topo_order puts their target later.
  std::stable_sort(order.begin(), order.end(), [](const AsmInstr *a, const AsmInstr *b) {
    return a->topo_order < b->topo_order;
  });
  bool trace = Tracing();
  for (const AsmInstr *instr : order) {
    uint32_t i = instr->index;
    CexprExecState *states = lists[i];
    lists[i] = nullptr;
    if (trace) {
      TraceHeading(4, "Asm instruction %u: %s (%s)", i, AsmMnemonicName(instr->kind), "before");
      TraceStates(states, env);
    }
    if (instr->kind == ASM_JMP) {
      if (trace) {
        TraceHeading(4, "Asm instruction %u: %s (%s)", i, AsmMnemonicName(instr->kind), "jump taken");
        TraceStates(states, env);
      }
      lists[instr->target] = CexprExecStateListConcat(lists[instr->target], states);
      continue;
    }
    if (IsConditionalJump(instr->kind)) {
      CexprExecState *taken = nullptr;
      CexprExecState *fall = nullptr;
      Jcc(instr, states, inv, witnesses, &taken, &fall, env);
      if (trace) {
        TraceHeading(4, "Asm instruction %u: %s (%s)", i, AsmMnemonicName(instr->kind), "branch taken");
        TraceStates(taken, env);
        TraceHeading(4, "Asm instruction %u: %s (%s)", i, AsmMnemonicName(instr->kind), "fallthrough");
        TraceStates(fall, env);
      }
      lists[instr->target] = CexprExecStateListConcat(lists[instr->target], taken);
      lists[i + 1] = CexprExecStateListConcat(lists[i + 1], fall);
      continue;
    }
    states = Step(instr, states, inv, witnesses, env, location);
    if (trace && instr->kind != ASM_LABEL) {
      TraceHeading(4, "Asm instruction %u: %s (%s)", i, AsmMnemonicName(instr->kind), "after");
      TraceStates(states, env);
    }
    lists[i + 1] = CexprExecStateListConcat(lists[i + 1], states);
  }
  // A state added to a slot whose instruction had already run would be lost without notice.
  // Finding every slot empty confirms that the topological order covered all the edges.
  for (size_t i = 1; i <= n; i++) ORVO_CHECK_AT(kPath, lists[i] == nullptr);
  return lists[n + 1];
}

// One state waiting before the instruction at position. visited belongs to this path alone and
// marks the instructions run since the start or since the last matched cutpoint.
struct WorkItem {
  uint32_t position;
  CexprExecState *state;
  std::vector<uint8_t> visited;
};

// States are run one at a time, first in first out, because an annotation may treat each arrival
// differently and each path needs its own visited map. Positions above n are exits, which also
// covers an empty program.
CexprExecState *Worklist(const std::vector<const AsmInstr *> &by_index, CexprExecState *start,
                         AsmInvocation *inv, AsmInvocationEvidence *evidence,
                         WitnessSet **witnesses, SymbolEnv *env, const SourceLocation *location) {
  size_t n = by_index.size() - 1;
  std::deque<WorkItem> queue;
  std::map<uint32_t, CutpointCache> caches;
  CexprExecState *exits = nullptr;
  bool trace = Tracing();
  // Splits the list into single-state items, each with its own copy of the map, so the two sides
  // of a branch can visit the same instruction without disturbing each other.
  auto enqueue = [&](uint32_t position, CexprExecState *list, const std::vector<uint8_t> &map) {
    while (list != nullptr) {
      CexprExecState *next = list->next;
      list->next = nullptr;
      queue.push_back({position, list, map});
      list = next;
    }
  };
  queue.push_back({1, start, std::vector<uint8_t>(n + 2, 0)});
  // Used on both ways out. After a normal run the queue is already empty and just the cached
  // statements remain to be freed. The cutpoint records are not freed here, as they are linked
  // into the evidence.
  auto release = [&]() {
    for (WorkItem &item : queue) CexprExecStateFree(item.state);
    queue.clear();
    // The statement runtime records belong to this run (one per invocation).
    for (auto &entry : caches) {
      PartialStmtList *stmts = entry.second.stmts;
      for (PartialStmtListNode *s = stmts != nullptr ? stmts->head : nullptr; s != nullptr;
           s = s->next) {
        PartialStmtRuntimeRecordsRelease(s->stmt);
      }
      PartialStmtListFree(stmts);
    }
    caches.clear();
  };
  try {
    while (!queue.empty()) {
      WorkItem item = std::move(queue.front());
      queue.pop_front();
      if (item.position > n) {
        exits = Append(exits, item.state);
        continue;
      }
      const AsmInstr *instr = by_index[item.position];
      uint32_t i = item.position;
      // Coming back to an instruction on the same path with no matched cutpoint in between would
      // unroll the loop without end. Take label 2, invariant 3, a decrement at 4 and a jump at 5
      // back to 2: the match at 3 clears the map, so reaching 2 again is allowed. Without the
      // invariant, visited[2] is still 1 and the run stops.
      if (item.visited[i] != 0) {
        CexprExecStateFree(item.state);
        FatalSymexecError(
            "Inline assembly instruction executor does not support %s (inline asm execution "
            "profile)",
            "a cyclic asm path without assertion coverage (requires a loop invariant)");
      }
      item.visited[i] = 1;
      if (trace) {
        TraceHeading(4, "Asm instruction %u: %s (%s)", i, AsmMnemonicName(instr->kind), "before");
        TraceStates(item.state, env);
      }
      if (instr->kind == ASM_JMP) {
        if (trace) {
          TraceHeading(4, "Asm instruction %u: %s (%s)", i, AsmMnemonicName(instr->kind), "jump taken");
          TraceStates(item.state, env);
        }
        enqueue(instr->target, item.state, item.visited);
        continue;
      }
      if (IsConditionalJump(instr->kind)) {
        CexprExecState *taken = nullptr;
        CexprExecState *fall = nullptr;
        Jcc(instr, item.state, inv, witnesses, &taken, &fall, env);
        if (trace) {
          TraceHeading(4, "Asm instruction %u: %s (%s)", i, AsmMnemonicName(instr->kind), "branch taken");
          TraceStates(taken, env);
          TraceHeading(4, "Asm instruction %u: %s (%s)", i, AsmMnemonicName(instr->kind), "fallthrough");
          TraceStates(fall, env);
        }
        enqueue(instr->target, taken, item.visited);
        enqueue(i + 1, fall, item.visited);
        continue;
      }
      if (instr->kind == ASM_ANNOTATION) {
        std::vector<Arrival> results =
            RunAnnotation(instr, &caches[i], item.state, inv, evidence, witnesses, env);
        CexprExecState *all = nullptr;
        // Copies are linked up just for the trace. The arrivals themselves must stay separate,
        // since each is enqueued below with its own visited map.
        for (const Arrival &a : results) all = Append(all, StateCopy(a.state));
        if (trace) {
          TraceHeading(4, "Asm instruction %u: %s (%s)", i, AsmMnemonicName(instr->kind),
                       "after annotation");
          TraceStates(all, env);
        }
        CexprExecStateListFree(all);
        for (const Arrival &a : results) {
          // A matched state restarts with an empty map, as its assertion no longer depends on how
          // the path got here. An unmatched one keeps its history, so it cannot go round a loop
          // unchecked.
          enqueue(i + 1, a.state, a.matched ? std::vector<uint8_t>(n + 2, 0) : item.visited);
        }
        continue;
      }
      CexprExecState *states = Step(instr, item.state, inv, witnesses, env, location);
      if (trace && instr->kind != ASM_LABEL) {
        TraceHeading(4, "Asm instruction %u: %s (%s)", i, AsmMnemonicName(instr->kind), "after");
        TraceStates(states, env);
      }
      enqueue(i + 1, states, item.visited);
    }
  } catch (...) {
    release();
    CexprExecStateListFree(exits);
    throw;
  }
  release();
  return exits;
}

}  // namespace

// ---- Operand access ---------------------------------------------------------------------

Sep *AsmRegisterCell(Assertion *assertion, AsmInvocation *inv, uint32_t number) {
  // The location is looked up by operand group, so operands tied into one group share a single
  // cell. The result is borrowed from the assertion, and writing through it changes the state.
  const AsmOperand *op = &inv->unit->operands[number];
  const ExprVal *location = ListAt(inv->register_locations, op->group);
  ORVO_CHECK_AT(kPath, location != nullptr);
  Nimbratype *nt = TransType(op->ctype);
  StoreCType *type = StoreCTypeFromNimbratype(nt);
  NimbratypeFree(nt);
  Sep *found = nullptr;
  bool bad = false;
  for (SepList *node = assertion->sep_list; node != nullptr; node = node->next) {
    Sep *sep = node->sep;
    if (sep == nullptr || (sep->tag != SEP_DATA_AT && sep->tag != SEP_UNDEF_DATA_AT)) continue;
    const ExprVal *addr = sep->tag == SEP_DATA_AT ? sep->data_at.addr : sep->undef_data_at.addr;
    if (!ExprValEqual(addr, location)) continue;
    const StoreCType *t = sep->tag == SEP_DATA_AT ? sep->data_at.type : sep->undef_data_at.type;
    // The search goes on after a hit so that a second cell at the same location is noticed. A
    // duplicate or a type that differs from the operand's is fatal, because either makes the
    // register's value ambiguous.
    if (found != nullptr || !StoreCTypeEqual(t, type)) bad = true;
    found = sep;
  }
  StoreCTypeFree(type);
  if (found == nullptr) FatalSymexecError("Missing asm register permission");
  if (bad) FatalSymexecError("Invalid typed asm register resource");
  return found;
}

// Gives a new value the caller owns. An absolute operand carries its address itself, and a
// non-memory operand yields the C address recorded for that output. The rest are computed from
// register values, so a base or index register without a value is fatal here.
ExprVal *AsmOperandAddress(CexprExecState *state, const AsmInstrOperand *op, AsmInvocation *inv,
                           SymbolEnv *env) {
  if (op->absolute) return ExprValDeepCopy(op->value);
  if (!op->memory) {
    ExprVal *address = ListAt(inv->output_addresses, static_cast<uint32_t>(op->member));
    ORVO_CHECK_AT(kPath, address != nullptr);
    return ExprValDeepCopy(address);
  }
  ExprVal *base = op->base_less || op->member < 0
                      ? ExprValNewConst(0)
                      : RegisterValue(state, inv, static_cast<uint32_t>(op->member), env);
  ExprVal *index = op->index >= 0 ? RegisterValue(state, inv, static_cast<uint32_t>(op->index), env)
                                  : nullptr;
  ExprVal *address = AsmAddress(base, index, op, env);
  ExprValFree(base);
  ExprValFree(index);
  return address;
}

// Pushes the operand's value on every state. A memory read may turn one state into several or
// none, so the list is rebuilt, while the other forms keep exactly one state each.
CexprExecStateSet *AsmOperandRead(CexprExecStateSet *set, const AsmInstrOperand *op,
                                  AsmInvocation *inv, SymbolEnv *env) {
  const AsmUnit *unit = UnitOf(inv);
  CexprExecState *out = nullptr;
  for (CexprExecState *s = TakeStates(set); s != nullptr;) {
    CexprExecState *next = s->next;
    s->next = nullptr;
    // Tested before the template immediate, because the value of a GNU immediate comes from the
    // captured C inputs and not from the instruction's own operand.
    if (AsmOperandIsGnuImmediate(unit, op)) {
      ExprVal *value = ListAt(inv->inputs, static_cast<uint32_t>(op->member));
      ASM_CHECK(value != nullptr, "value != NULL");
      StackPush(s, ExprValDeepCopy(value));
      out = Append(out, s);
    } else if (op->immediate) {
      StackPush(s, ExprValDeepCopy(op->value));
      out = Append(out, s);
    } else if (AsmOperandIsRegister(unit, op)) {
      StackPush(s, RegisterValue(s, inv, static_cast<uint32_t>(op->member), env));
      out = Append(out, s);
    } else {
      ORVO_CHECK_AT(kPath, AsmOperandIsMemory(unit, op));
      ExprVal *address = AsmOperandAddress(s, op, inv, env);
      Nimbratype *type = AsmOperandType(unit, op);
      CexprExecState *read = ReadMemory(s, address, type, inv, &set->witnesses, env);
      NimbratypeFree(type);
      out = CexprExecStateListConcat(out, read);
    }
    s = next;
  }
  set->states = out;
  return set;
}

// Pops the value that AsmInstrExec left on top of each state and stores it. States are changed in
// place, which works because a store must give exactly one result.
CexprExecStateSet *AsmOperandWrite(CexprExecStateSet *set, const AsmInstrOperand *op,
                                   AsmInvocation *inv, SymbolEnv *env,
                                   const SourceLocation *location) {
  const AsmUnit *unit = UnitOf(inv);
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    ExprVal *value = StackPop(s);
    if (AsmOperandIsRegister(unit, op)) {
      Sep *cell = AsmRegisterCell(s->assertion, inv, static_cast<uint32_t>(op->member));
      if (cell->tag == SEP_DATA_AT) {
        ExprValFree(cell->data_at.value);
        cell->data_at.value = value;
      } else {
        // The address and type are taken out before any data_at member is written, so the
        // conversion stays correct even when the two layouts share storage. The cell keeps both
        // and just gains a value.
        ExprVal *addr = cell->undef_data_at.addr;
        StoreCType *type = cell->undef_data_at.type;
        cell->tag = SEP_DATA_AT;
        cell->data_at.addr = addr;
        cell->data_at.type = type;
        cell->data_at.value = value;
      }
      continue;
    }
    ORVO_CHECK_AT(kPath, AsmOperandIsMemory(unit, op));
    ExprVal *address = AsmOperandAddress(s, op, inv, env);
    Nimbratype *type = AsmOperandType(unit, op);
    AsmDetachedParts parts;
    AsmPartsDetach(s->assertion, inv, &parts);
    ExecOutcome out{nullptr, nullptr};
    StoreToAddress(&out, s->assertion, address, type, value, env, location);
    s->assertion = nullptr;
    NimbratypeFree(type);
    // Zero or several states after a store would break the one-for-one replacement of
    // s->assertion, so either stops the run.
    ORVO_CHECK_AT(kPath, out.states != nullptr && out.states->next == nullptr);
    s->assertion = out.states->assertion;
    out.states->assertion = nullptr;
    AssertionListFree(out.states);
    AsmPartsReattach(s->assertion, &parts, env);
    set->witnesses = WitnessSetMerge(set->witnesses, out.witnesses);
  }
  return set;
}

// Brings both sides of a comparison to signed 32-bit form, so signed jumps can compare them
// directly. An immediate 4294967295 becomes -1, and the unsigned jumps later wrap it back to
// 4294967295.
ExprVal *AsmCompareView(const ExprVal *value, const AsmInstrOperand *op, AsmInvocation *inv,
                        const PropList *facts, SymbolEnv *env) {
  const AsmUnit *unit = UnitOf(inv);
  bool keep = false;
  if (!op->immediate && (AsmOperandIsRegister(unit, op) || AsmOperandIsMemory(unit, op))) {
    Nimbratype *type = AsmOperandType(unit, op);
    // A register or memory operand of signed 32-bit type is already in the signed view and is
    // copied without a wrap.
    keep = IsSignedInt32(type);
    NimbratypeFree(type);
  }
  if (keep) return ExprValDeepCopy(value);
  ExprVal *n = Const32();
  ExprVal *view = SimplifySignedWrap(value, n, facts, env);
  ExprValFree(n);
  return view;
}

void AsmHavocFlags(CexprExecState *state, uint32_t mask, SymbolEnv *env) {
  // The remembered comparison goes as well. A later jump would otherwise prefer it to the new
  // flags and bring back a relation that no longer holds.
  WriteCompare(state, nullptr, nullptr);
  AsmFlags flags{};
  for (int32_t k = 0; k < kAsmFlagCount; k++) {
    // A flag outside the mask stays null in the struct, so WriteFlags makes it undefined even if
    // it had a value before.
    if ((mask & (1u << k)) == 0) continue;
    LogicVar *v = EnvNewLogicVar(LOGIC_FREE, "asm_flag", env);
    LogicVarTypeSetMono(v, CoreTypeNewFreeRef(kAtypeZ));
    AssertionDeclareExistVar(state->assertion, v->id, env);
    // The two bounds keep the fresh variable to 0 or 1, the values a flag can take. Without them a
    // jump condition could be met by values no machine flag has.
    AssertionAddProp(state->assertion, PropNewCompare(PROP_GE, ExprValNewVar(v->id), ExprValNewConst(0)));
    AssertionAddProp(state->assertion, PropNewCompare(PROP_LE, ExprValNewVar(v->id), ExprValNewConst(1)));
    flags.flag[k] = ExprValNewVar(v->id);
  }
  WriteFlags(state, &flags);
}

// Takes the state over and gives it back when it may be reachable, or frees it and gives null when
// its facts are refuted. Callers must therefore use the returned pointer from then on.
CexprExecState *AsmDropIfInfeasible(CexprExecState *state, AsmInvocation *inv,
                                    WitnessSet *witnesses, SymbolEnv *env) {
  Assertion *copy = AssertionDeepCopy(state->assertion);
  AsmDetachedParts parts;
  AsmPartsDetach(copy, inv, &parts);
  // The witness claims what was refuted: the state without its register
  // cells and asm LOCAL bindings (a contradiction stays one with more
  // resources). Those parts have no C reading, and the report and the proof
  // files show a witness's source as a C assertion.
  if (!DropIfRefuted(copy, witnesses, env)) {
    AsmPartsReattach(copy, &parts, env);
    AssertionFree(copy);
    return state;
  }
  SepListFree(parts.cells);
  LocalListFree(parts.operands);
  BinderGroupFree(&parts.exists);
  PropListFree(parts.props);
  CexprExecStateFree(state);
  return nullptr;
}

// Splits the assertion in two: cells and asm bindings are moved out, while binders and
// propositions are copied and also stay behind. The caller must later reattach the parts or free
// all four members.
void AsmPartsDetach(Assertion *assertion, AsmInvocation *inv, AsmDetachedParts *parts) {
  parts->cells = nullptr;
  parts->operands = LocalListNew();
  BinderGroupCopy(&parts->exists, &assertion->exist_list);
  parts->props = PropListDeepCopy(assertion->prop_list);
  SepList *kept = nullptr;
  SepList **kept_tail = &kept;
  SepList **cells_tail = &parts->cells;
  for (SepList *node = assertion->sep_list; node != nullptr;) {
    SepList *next = node->next;
    node->next = nullptr;
    bool is_cell = false;
    Sep *sep = node->sep;
    if (sep != nullptr && (sep->tag == SEP_DATA_AT || sep->tag == SEP_UNDEF_DATA_AT)) {
      const ExprVal *addr = sep->tag == SEP_DATA_AT ? sep->data_at.addr : sep->undef_data_at.addr;
      for (ExprValListNode *l = inv->register_locations != nullptr ? inv->register_locations->head : nullptr;
           l != nullptr; l = l->next) {
        // A cell is recognised by its address being equal to one of the invocation's register
        // locations. Ordinary C memory stays in the assertion, in its original order.
        if (l->value != nullptr && ExprValEqual(l->value, addr)) is_cell = true;
      }
    }
    if (is_cell) {
      *cells_tail = node;
      cells_tail = &node->next;
    } else {
      *kept_tail = node;
      kept_tail = &node->next;
    }
    node = next;
  }
  assertion->sep_list = kept;
  LocalList *table = assertion->local_list;
  if (table == nullptr) return;
  std::vector<LocalListEntry *> asm_entries;
  for (LocalListEntry *e = table->head; e != nullptr; e = e->next) {
    // Entries are gathered first and removed afterwards, because LocalRemove changes the list this
    // loop is walking.
    if (e->kind != T_LOCAL_PLAIN) asm_entries.push_back(e);
  }
  // Oldest first, so the detached table keeps the order.
  for (auto it = asm_entries.rbegin(); it != asm_entries.rend(); ++it) {
    LocalListEntry *e = *it;
    int32_t ok = LocalInsertAsm(e->id, e->kind, e->asm_name, e->value, parts->operands);
    ORVO_CHECK_AT(kPath, ok == 1);
    LocalRemove(e->id, table);
  }
}

// Empties parts as it goes, so they can be used once. Running it on a shallow copy, as ReadMemory
// does, uses up the original too.
void AsmPartsReattach(Assertion *assertion, AsmDetachedParts *parts, SymbolEnv *env) {
  size_t n = BinderGroupSize(&parts->exists);
  for (size_t i = 0; i < n; i++) {
    BinderDecl *decl = BinderGroupAt(&parts->exists, i);
    // A C step may have dropped binders or propositions that the cells still depend on. What is
    // missing is put back and what is still present is skipped, so repeated detach and reattach
    // does not pile up duplicates.
    if (BinderGroupFindById(&assertion->exist_list, decl->id) == nullptr) {
      BinderGroupAddCopy(&assertion->exist_list, decl);
    }
  }
  for (PropList *p = parts->props; p != nullptr; p = p->next) {
    bool present = false;
    for (PropList *q = assertion->prop_list; q != nullptr && !present; q = q->next) {
      present = PropositionCheckEqual(p->prop, q->prop);
    }
    if (!present) AssertionAddProp(assertion, PropDeepCopy(p->prop));
  }
  if (parts->operands != nullptr) {
    std::vector<LocalListEntry *> entries;
    for (LocalListEntry *e = parts->operands->head; e != nullptr; e = e->next) entries.push_back(e);
    if (assertion->local_list == nullptr) assertion->local_list = LocalListNew();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      LocalListEntry *e = *it;
      int32_t ok = LocalInsertAsm(e->id, e->kind, e->asm_name, e->value, assertion->local_list);
      ASM_CHECK(ok == 1, "LocalInsertAsm(e->id, e->kind, e->asm_name, e->value, a->local_list)");
    }
  }
  assertion->sep_list = SepListConcat(assertion->sep_list, parts->cells);
  parts->cells = nullptr;
  LocalListFree(parts->operands);
  parts->operands = nullptr;
  BinderGroupFree(&parts->exists);
  PropListFree(parts->props);
  parts->props = nullptr;
  (void)env;
}

// ---- Instructions ---------------------------------------------------------------------------

CexprExecStateSet *AsmInstrExec(CexprExecStateSet *set, const AsmInstr *instr, AsmInvocation *inv,
                                SymbolEnv *env, const SourceLocation *location) {
  // Pushes the operand values on each state, replaces them with the result and lets
  // AsmOperandWrite pop it, so the stack is back to the eight machine entries when the instruction
  // is done.
  const AsmUnit *unit = UnitOf(inv);
  int32_t kind = instr->kind;
  // LEAQ computes an address without reading memory at it, and like MOVQ it leaves the flags and
  // the remembered comparison alone.
  if (kind == ASM64_LEAQ) {
    for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
      StackPush(s, AsmOperandAddress(s, &instr->source, inv, env));
    }
    return AsmOperandWrite(set, &instr->destination, inv, env, location);
  }
  set = AsmOperandRead(set, &instr->source, inv, env);
  if (kind == ASM64_MOVQ) {
    // A 64-bit immediate is stored in its unsigned form, so -1 becomes 18446744073709551615.
    if (AsmOperandIsTemplateImmediate(&instr->source)) {
      ExprVal *n = ExprValNewConst(64);
      for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
        ExprVal *v = StackPop(s);
        StackPush(s, SimplifyUnsignedWrap(v, n, nullptr, env));
        ExprValFree(v);
      }
      ExprValFree(n);
    }
    return AsmOperandWrite(set, &instr->destination, inv, env, location);
  }
  // The source was pushed first, so the destination is now on top and is popped first below. A
  // plain MOV skips this read, which allows its destination register to have no value yet.
  if (kind != ASM32_MOV) set = AsmOperandRead(set, &instr->destination, inv, env);
  bool shift = kind == ASM32_SHL || kind == ASM32_SHR || kind == ASM32_SAR;
  Nimbratype *dtype = AsmOperandType(unit, &instr->destination);
  bool unsigned_dst = AsmTypeIsUnsigned(dtype);
  NimbratypeFree(dtype);
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    ExprVal *d = kind != ASM32_MOV ? StackPop(s) : nullptr;
    ExprVal *src = StackPop(s);
    AsmFlags flags{};
    ReadFlags(s, &flags);
    PropList *facts = MachineFacts(s->assertion, inv, env);
    // MOV and NOT do not affect the flags on x86, so an earlier comparison still describes them
    // and a jump after them may use it.
    bool keep_compare = kind == ASM32_MOV || kind == ASM32_NOT;
    if (shift) {
      ExprVal *count = ExprValSimplify(src, env);
      // The processor uses the low five bits of the count, and a masked count of 0 leaves the
      // flags unchanged. A constant 32 gives 32 & 31 = 0 and keeps the comparison, while 33 gives
      // 1 and clears it. A symbolic count clears it too, since it may be nonzero.
      keep_compare = count != nullptr && count->tag == EXPR_VAL_CONST && (count->const_value & 31) == 0;
      ExprValFree(count);
    }
    if (!keep_compare) {
      // SUB sets the flags as CMP does, from destination minus source, so the destination goes on
      // the left. For destination 3 and source 5, JL becomes 3 < 5.
      if (kind == ASM32_SUB || kind == ASM32_CMP) {
        WriteCompare(s, AsmCompareView(d, &instr->destination, inv, facts, env),
                     AsmCompareView(src, &instr->source, inv, facts, env));
      } else if (kind == ASM32_TEST && ExprValEqual(d, src)) {
        WriteCompare(s, AsmCompareView(d, &instr->destination, inv, facts, env), ExprValNewConst(0));
      } else {
        WriteCompare(s, nullptr, nullptr);
      }
    }
    // flags holds copies of the old terms and is updated in place, so flags that an instruction
    // leaves alone carry over. It must run after the comparison views are made, because d and src
    // are freed right below.
    ExprVal *result = AsmAluExec(kind, d, src, &flags, env);
    WriteFlags(s, &flags);
    ExprValFree(d);
    ExprValFree(src);
    if (kind == ASM32_CMP || kind == ASM32_TEST) {
      ExprValFree(result);
      PropListFree(facts);
      continue;
    }
    ExprVal *n = Const32();
    // The result is reduced to the range of the destination type: 4294967296 becomes 0 for an
    // unsigned one, and 2147483648 becomes -2147483648 for a signed one.
    ExprVal *ret = unsigned_dst ? SimplifyUnsignedWrap(result, n, facts, env)
                                : SimplifySignedWrap(result, n, facts, env);
    ExprValFree(n);
    ExprValFree(result);
    PropListFree(facts);
    ASM_CHECK(ret != nullptr, "ret != NULL");
    ExprVal *simple = ExprValSimplify(ret, env);
    ExprValFree(ret);
    StackPush(s, simple);
  }
  // CMP and TEST pushed no result, so there is nothing for a write to pop.
  if (kind == ASM32_CMP || kind == ASM32_TEST) return set;
  return AsmOperandWrite(set, &instr->destination, inv, env, location);
}

// Takes the set over and deals its states out to two new sets. All witnesses, also those for
// refuted fallthrough states, are collected in the taken set, so a caller must merge that one to
// keep them.
void AsmJccSplit(CexprExecStateSet *set, const AsmInstr *instr, AsmInvocation *inv,
                 CexprExecStateSet **taken, CexprExecStateSet **fallthrough, SymbolEnv *env) {
  CexprExecStateSet *t = CexprExecStateSetNew();
  CexprExecStateSet *f = CexprExecStateSetNew();
  t->witnesses = WitnessSetMerge(t->witnesses, set->witnesses);
  set->witnesses = nullptr;
  int32_t kind = instr->kind;
  for (CexprExecState *s = TakeStates(set); s != nullptr;) {
    CexprExecState *next = s->next;
    s->next = nullptr;
    AsmFlags flags{};
    ReadFlags(s, &flags);
    ExprVal *cond = AsmJccCondition(kind, &flags);
    AsmFlagsClear(&flags);
    // The flags must be defined even when a remembered comparison could decide the jump, since the
    // condition is built from the flag terms first.
    if (cond == nullptr) {
      CexprExecStateFree(s);
      CexprExecStateListFree(next);
      CexprExecStateSetFree(set);
      FatalSymexecError("Asm conditional jump reads an undefined flag");
    }
    ExprVal *simple = ExprValSimplify(cond, env);
    ExprValFree(cond);
    // A condition that folds to a constant needs no split and no new proposition: the state moves
    // whole to one side.
    if (simple->tag == EXPR_VAL_CONST) {
      if (simple->const_value != 0) {
        t->states = Append(t->states, s);
      } else {
        f->states = Append(f->states, s);
      }
      ExprValFree(simple);
      s = next;
      continue;
    }
    Prop *yes = nullptr;
    Prop *no = nullptr;
    ExprVal *left = MachineEntry(s, 6)->value;
    ExprVal *right = MachineEntry(s, 7)->value;
    // The comparison gives a relation between the operands themselves, such as x < y, which serves
    // later reasoning better than an equation over flag terms. Without it the condition term is
    // compared with 0.
    if (left != nullptr && right != nullptr) {
      bool unsigned_view = kind >= ASM_JB && kind <= ASM_JAE;
      int32_t op = JumpCompareOp(kind);
      ExprVal *l = nullptr;
      ExprVal *r = nullptr;
      if (unsigned_view) {
        PropList *facts = MachineFacts(s->assertion, inv, env);
        ExprVal *n = Const32();
        l = SimplifyUnsignedWrap(left, n, facts, env);
        r = SimplifyUnsignedWrap(right, n, facts, env);
        ExprValFree(n);
        PropListFree(facts);
      } else {
        l = ExprValDeepCopy(left);
        r = ExprValDeepCopy(right);
      }
      yes = PropNewCompare(op, ExprValDeepCopy(l), ExprValDeepCopy(r));
      // This call takes l and r over, after the proposition for the taken side was given copies.
      // In the other branch simple is handed over in the same way, which is why it is freed just
      // here.
      no = PropNewCompare(static_cast<int32_t>(PropCompareOpReverse(static_cast<uint32_t>(op))), l, r);
      ExprValFree(simple);
    } else {
      yes = PropNewCompare(PROP_NEQ, ExprValDeepCopy(simple), ExprValNewConst(0));
      no = PropNewCompare(PROP_EQ, simple, ExprValNewConst(0));
    }
    // The copy becomes the taken state and the original falls through. Copying before either
    // proposition is added keeps the two opposite facts out of one assertion.
    CexprExecState *copy = StateCopy(s);
    AssertionAddProp(copy->assertion, yes);
    AssertionAddProp(s->assertion, no);
    copy = AsmDropIfInfeasible(copy, inv, t->witnesses, env);
    s = AsmDropIfInfeasible(s, inv, t->witnesses, env);
    if (copy != nullptr) t->states = Append(t->states, copy);
    if (s != nullptr) f->states = Append(f->states, s);
    s = next;
  }
  CexprExecStateSetFree(set);
  *taken = t;
  *fallthrough = f;
}

void AsmMachineTrace(const AsmInstr *instr, const char *phase, const CexprExecState *list,
                     SymbolEnv *env) {
  // Outside a traced run this returns before any assertion is turned into text.
  if (!Tracing()) return;
  TraceHeading(4, "Asm instruction %u: %s (%s)", instr->index, AsmMnemonicName(instr->kind), phase);
  TraceStates(list, env);
}

// ---- The run -----------------------------------------------------------------------------------

void InlineAsmMachineRun(ExecOutcome *result, AsmProgram *program, AsmInvocation *inv,
                         SymbolEnv *env, const SourceLocation *location,
                         AsmInvocationEvidence *evidence) {
  std::vector<const AsmInstr *> by_index(1, nullptr);
  bool annotations = false;
  for (const AsmInstr *i = program->head; i != nullptr; i = i->next) {
    // Indices must run 1, 2, 3 without gaps, because both modes use them as positions and take i +
    // 1 as the next instruction.
    ORVO_CHECK_AT(kPath, i->index == by_index.size());
    by_index.push_back(i);
    if (i->kind == ASM_ANNOTATION) annotations = true;
  }
  BinderGroup none;
  BinderGroupInit(&none);
  // Execution starts from a copy of the assertion held by capture, so the invocation itself stays
  // unchanged and can still be used for evidence.
  CexprExecState *start = CexprExecStateNew(AssertionDeepCopy(inv->capture->assertion),
                                            EmptyMachineEntries(), nullptr, none, nullptr);
  WitnessSet *witnesses = WitnessSetNew();
  // Annotations alone also require the worklist, even without a cycle, since the straight pass has
  // no step that runs them.
  bool straight = !program->cyclic && !annotations;
  CexprExecState *exits = nullptr;
  try {
    exits = straight ? StraightLine(by_index, start, inv, &witnesses, env, location)
                     : Worklist(by_index, start, inv, evidence, &witnesses, env, location);
  } catch (...) {
    WitnessSetFree(witnesses);
    throw;
  }
  AssertionList *out = nullptr;
  for (CexprExecState *s = exits; s != nullptr; s = s->next) {
    // The machine entries have no meaning in C, so they are dropped before the assertion leaves.
    // In straight mode the stack must then be empty, which shows that every operand pushed was
    // popped again.
    for (int32_t k = 0; k < kAsmMachineStackEntries; k++) ExprValFree(StackPop(s));
    if (straight) ASM_CHECK(ExprValListIsEmpty(s->stack), "ExprValListIsEmpty(s->val_stack)");
    out = AssertionListAppend(s->assertion, out);
    // The assertion now belongs to out, so the link is cut before the exit states are freed.
    s->assertion = nullptr;
  }
  CexprExecStateListFree(exits);
  ExecOutcomeSet(result, out, witnesses);
}
