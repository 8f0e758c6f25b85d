/*
 * Turns one inline-assembly invocation into a proposition text for Coq or Lean, by running the
 * instructions on symbolic register and flag values. AsmVcPrint splits the work at cutpoints: an
 * entry segment, one segment for each state recorded at a cutpoint, then a conjunction over them.
 * AsmVcSegmentPrint builds the start state and the quantifiers, prints the premise, and hands over
 * to AsmVcReplay, which writes the goal while it walks the instructions. Registers and flags live
 * in AsmVcState and leave no text of their own, whereas a memory access is written as a separating
 * conjunction and wand. Those prefixes open parentheses that stay open over the rest of the goal,
 * so the functions share a count of them. Quantifiers and names must be settled before the replay,
 * because they are printed first.
 */
#include "SymExec/SymExec/AsmVcPrint.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SymExec/AsmVcBackend.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/CexprExecWrap.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmEvidence.h"
#include "SymExec/SymExec/InlineAsmProgram.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/WitnessDef/EntailmentContext.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "frontend/inline_asm.h"
#include "frontend/partial_program.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

constexpr uint32_t kAtypeZ = 1;  // the integer type

// ---- Texts of the two back ends -----------------------------------------------------

bool Lean(const AsmVcSegment *seg) { return seg->backend->lean != 0; }

// Text for a null stream is dropped.
void Put(FILE *file, const char *text) {
  if (file != nullptr) fputs(text, file);
}

void Put(AsmVcSegment *seg, const char *text) { Put(seg->file, text); }

void PutExpr(AsmVcSegment *seg, const ExprVal *value) {
  seg->backend->print_expr(value, seg->env, seg->map, seg->file);
}

// Stands in wherever the replay lacks a value, an address or a successor. The condition then
// becomes harder to prove, so the gap cannot pass unnoticed as a weaker goal.
void PutFalse(AsmVcSegment *seg) { Put(seg, "“ False ”"); }

// Closes the prefixes counted in open; the counter itself is not reset, so call it once per count.
void CloseParens(AsmVcSegment *seg, int32_t open) {
  for (int32_t i = 0; i < open; i++) Put(seg, ")");
}

// ---- Lists and operands ------------------------------------------------------------

const ExprVal *ListAt(const ExprValList *list, uint32_t i) {
  // Null means a missing list, an index past the end or a null element alike; callers treat the
  // three the same way.
  if (list == nullptr) return nullptr;
  const ExprValListNode *node = list->head;
  for (uint32_t k = 0; node != nullptr && k < i; k++) node = node->next;
  return node != nullptr ? node->value : nullptr;
}

const AsmUnit *UnitOf(const AsmVcSegment *seg) { return seg->evidence->unit; }

struct NimbratypeDeleter {
  void operator()(Nimbratype *t) const { NimbratypeFree(t); }
};
using TypePtr = std::unique_ptr<Nimbratype, NimbratypeDeleter>;

struct ExprValDeleter {
  void operator()(ExprVal *e) const { ExprValFree(e); }
};
using ValuePtr = std::unique_ptr<ExprVal, ExprValDeleter>;

struct AssertionDeleter {
  void operator()(Assertion *a) const { AssertionFree(a); }
};
using AssertionPtr = std::unique_ptr<Assertion, AssertionDeleter>;

// The operand's type as the machine takes it (null for a literal).
TypePtr OperandType(const AsmUnit *unit, const AsmInstrOperand *op) {
  return TypePtr(AsmOperandType(unit, op));
}

// The store word of a type ("Int", "UInt", "Ptr", ...); "Int" without one.
const char *StoreWord(const Nimbratype *type) {
  // The word is returned after the store type is freed, so it has to be text that the type does
  // not own.
  if (type == nullptr) return "Int";
  StoreCType *store = StoreCTypeFromNimbratype(type);
  const char *word = StoreCTypeModuleName(store);
  StoreCTypeFree(store);
  return word;
}

const char *OperandWord(const AsmUnit *unit, const AsmInstrOperand *op) {
  return StoreWord(OperandType(unit, op).get());
}

// Goes from operand to register group, since several operands can share one register. The result
// is borrowed from state and dies at the next SetRegister on that group; copy it to keep it. Null
// means that the register's value is not known.
const ExprVal *RegisterOf(const AsmVcSegment *seg, const AsmVcState *state, int32_t member) {
  if (member < 0) return nullptr;
  uint32_t group = UnitOf(seg)->operands[member].group;
  return group < state->count ? state->registers[group] : nullptr;
}

// Takes ownership of value, also on the fatal path. The old value is freed before the new one is
// stored, so value must not be, or point into, the register's present contents.
void SetRegister(AsmVcState *state, uint32_t group, ExprVal *value) {
  if (group >= state->count) {
    ExprValFree(value);
    FatalInternalError("AsmVcReplay: register group %u out of range", group);
  }
  ExprValFree(state->registers[group]);
  state->registers[group] = value;
}

// Matches the index field rather than the position in the list, and does not return when nothing
// matches.
const AsmInstr *InstrAt(const AsmProgram *program, uint32_t index) {
  for (const AsmInstr *i = program->head; i != nullptr; i = i->next) {
    if (i->index == index) return i;
  }
  FatalInternalError("AsmVcReplay: no instruction %u", index);
}

// Where a jump lands: after its target label.
const AsmInstr *AfterTarget(const AsmVcSegment *seg, const AsmInstr *jump) {
  // Null when the label is the last instruction; AsmVcReplay takes that as leaving the assembly.
  return InstrAt(seg->evidence->program, jump->target)->next;
}

// Annotations of the remaining kinds do not end a segment; the replay steps over them.
bool IsCutpointAnnotation(const AsmInstr *instr) {
  if (instr->kind != ASM_ANNOTATION || instr->annotation == nullptr) return false;
  int32_t kind = static_cast<int32_t>(instr->annotation->kind);
  return kind == PP_ASSERT || kind == PP_INV || kind == PP_BRANCH_JOIN;
}

// Null when no cutpoint was recorded for this annotation; WriteCutpointGoal then writes False.
const AsmCutpoint *CutpointAt(const AsmInvocationEvidence *e, uint32_t index) {
  for (const AsmCutpoint *c = e->cutpoints; c != nullptr; c = c->next) {
    if (c->annotation == index) return c;
  }
  return nullptr;
}

// The position in register_locations is the group number, so a null entry is skipped but still
// counted: a match at the third node gives 2. An address that is no register location gives -1,
// which marks an ordinary memory cell.
int32_t GroupOfLocation(const AsmInvocationEvidence *e, const ExprVal *address) {
  int32_t g = 0;
  for (const ExprValListNode *n = e->register_locations != nullptr ? e->register_locations->head
                                                                   : nullptr;
       n != nullptr; n = n->next, g++) {
    if (n->value != nullptr && ExprValEqual(n->value, address)) return g;
  }
  return -1;
}

// Reads value without consuming it and returns a new expression for the caller to free. An id
// other than the unsigned one selects the signed wrap.
ExprVal *Wrap(int32_t id, const ExprVal *value, uint64_t bits, SymbolEnv *env) {
  ExprVal *n = ExprValNewConst(bits);
  ExprVal *wrapped = id == kPreludeUnsignedLastNbits ? SimplifyUnsignedWrap(value, n, nullptr, env)
                                                     : SimplifySignedWrap(value, n, nullptr, env);
  ExprValFree(n);
  if (wrapped == nullptr) FatalInternalError("AsmVcReplay: a wrapper without a value");
  ExprVal *simple = ExprValSimplify(wrapped, env);
  ExprValFree(wrapped);
  return simple;
}

// ---- Goals ------------------------------------------------------------------------

// The register locations are existentials of a machine state; once its
// register cells are gone nothing mentions them.
void DropLocationBinders(const AsmInvocationEvidence *e, Assertion *a) {
  // Ids are gathered first and removed afterwards, because removing while indexing would shift the
  // entries still to be visited.
  std::vector<int32_t> gone;
  for (size_t i = 0; i < BinderGroupSize(&a->exist_list); i++) {
    int32_t id = BinderGroupAt(&a->exist_list, i)->id;
    ValuePtr var(ExprValNewVar(id));
    if (GroupOfLocation(e, var.get()) >= 0) gone.push_back(id);
  }
  for (int32_t id : gone) BinderGroupRemoveById(&a->exist_list, id);
}

// Gives every existential of a goal a fresh variable, so that a register
// value written into the goal never falls under one of its binders.
void FreshenExistentials(Assertion *goal, SymbolEnv *env) {
  // The ids are copied out before the loop below renames entries of the same group. Binders that
  // are not of term sort keep their ids.
  std::vector<int32_t> ids;
  for (size_t i = 0; i < BinderGroupSize(&goal->exist_list); i++) {
    const BinderDecl *decl = BinderGroupAt(&goal->exist_list, i);
    if (decl->sort == BINDER_TERM) ids.push_back(decl->id);
  }
  for (int32_t id : ids) {
    LogicVar *old = EnvFindLogicVarById(id, env);
    if (old == nullptr) continue;
    LogicVar *fresh = EnvNewLogicVar(LOGIC_GEN_EXISTS, old->name != nullptr ? old->name : "v", env);
    CoreType *type = LogicVarCoreType(old);
    // The old variable goes on holding its type, hence the extra reference for the new one.
    if (type != nullptr) LogicVarTypeSetMono(fresh, CoreTypeRetain(type));
    ValuePtr from(ExprValNewVar(id));
    ValuePtr to(ExprValNewVar(fresh->id));
    goal = AssertionSubstExprVal(goal, from.get(), to.get(), env);
    BinderGroupRename(&goal->exist_list, id, fresh->id);
  }
}

// The goal at a cutpoint: its case assertions, then the assertions reached
// there, each with the register cells turned into propositions on state.
void WriteCutpointGoal(AsmVcSegment *seg, const AsmInstr *instr, const AsmVcState *state) {
  // Each goal is printed from a private copy, since the recorded assertions are used again by
  // other paths and segments. The texts are joined by "||", so proving one of them is enough to
  // stop at this cutpoint.
  const AsmCutpoint *cut = CutpointAt(seg->evidence, instr->index);
  std::vector<const Assertion *> goals;
  if (cut != nullptr) {
    for (const AssertionList *n = cut->cases; n != nullptr; n = n->next) {
      if (n->assertion != nullptr) goals.push_back(n->assertion);
    }
    for (const AssertionList *n = cut->reached; n != nullptr; n = n->next) {
      if (n->assertion != nullptr) goals.push_back(n->assertion);
    }
  }
  // A cutpoint without assertions cannot be met, so a path that arrives here must be shown
  // impossible from its premises.
  if (goals.empty()) {
    PutFalse(seg);
    return;
  }
  bool first = true;
  for (const Assertion *a : goals) {
    AssertionPtr goal(AssertionDeepCopy(a));
    // Renamed before the register values join, which may name the start's
    // variables of the same ids; the register locations keep theirs, so that
    // the cells are still found.
    DropLocationBinders(seg->evidence, goal.get());
    FreshenExistentials(goal.get(), seg->env);
    // Casting away const is sound because with as_goal set to 1 the function reads the registers
    // and changes the assertion alone.
    AsmVcRegistersFromAssertion(seg->evidence, goal.get(), const_cast<AsmVcState *>(state), 1);
    // The fresh variables have no entry in the name map yet, so their names are collected before
    // printing.
    CollectAssertionPrintNames(goal.get(), seg->map, seg->env);
    if (!first) Put(seg, " || ");
    first = false;
    seg->backend->print_assertion(goal.get(), 1, "(", ")", seg->env, seg->map, seg->file);
  }
}

// After the last instruction: the register outputs copied into their C
// objects, then the successors.
void WriteExitGoal(AsmVcSegment *seg, const AsmVcState *state, int32_t *open) {
  const AsmUnit *unit = UnitOf(seg);
  for (uint32_t i = 0; i < unit->operand_count; i++) {
    const AsmOperand *op = &unit->operands[i];
    // Memory outputs were already written by the instructions themselves; register outputs still
    // have to reach their C objects.
    if (!op->output || op->kind != ASM_REG) continue;
    const ExprVal *value = op->group < state->count ? state->registers[op->group] : nullptr;
    const ExprVal *address = ListAt(seg->evidence->output_addresses, i);
    // Prefixes opened for earlier outputs may be pending here. They are counted in *open, and the
    // caller closes them after this return.
    if (value == nullptr || address == nullptr) {
      PutFalse(seg);
      return;
    }
    TypePtr type(TransType(op->ctype));
    const char *word = StoreWord(type.get());
    // Gives up the object's cell whatever it holds, then takes it back with the register's value
    // for the rest of the goal. The two strings " ** (" and " -* (" leave one parenthesis open
    // each, hence the 2 added below.
    AsmVcCellText(seg, address, word, nullptr);
    Put(seg, " ** (");
    AsmVcCellText(seg, address, word, value);
    Put(seg, " -* (");
    *open += 2;
  }
  if (seg->targets == nullptr) {
    PutFalse(seg);
    return;
  }
  // The C code may continue in one of several successor states, so they form a disjunction.
  for (const AssertionList *n = seg->targets; n != nullptr; n = n->next) {
    if (n != seg->targets) Put(seg, " || ");
    seg->backend->print_assertion(n->assertion, 1, "(", ")", seg->env, seg->map, seg->file);
  }
}

// One move or arithmetic instruction; false (after "“ False ”") when a
// value or address is missing.
bool ReplayInstr(AsmVcSegment *seg, const AsmInstr *instr, AsmVcState *state, int32_t *open) {
  // Works in the order source, destination, result, write. Operand reads may print prefixes, and
  // these have to stand before the text of the write, as the written value may name what was read.
  const AsmUnit *unit = UnitOf(seg);
  SymbolEnv *env = seg->env;
  int32_t kind = instr->kind;
  ValuePtr value;
  if (kind == ASM64_LEAQ) {
    // An address computation does not touch memory, so no cell is asked for, even though the
    // source is written like a memory operand.
    value.reset(AsmVcOperandAddress(seg, &instr->source, state));
    if (value == nullptr) {
      PutFalse(seg);
      return false;
    }
  } else {
    ValuePtr source(AsmVcOperandValue(seg, &instr->source, state, open));
    if (source == nullptr) {
      PutFalse(seg);
      return false;
    }
    if (kind == ASM64_MOVQ) {
      // A literal in the template may be negative, while the 64-bit value is kept in unsigned
      // form: -1 becomes 2^64 - 1. Other sources are moved as they are.
      if (AsmOperandIsTemplateImmediate(&instr->source)) {
        value.reset(Wrap(kPreludeUnsignedLastNbits, source.get(), 64, env));
      } else {
        value = std::move(source);
      }
    } else {
      ValuePtr destination;
      // A plain move overwrites its destination without reading it, so no read prefix is printed
      // and the operation gets a null destination.
      if (kind != ASM32_MOV) {
        destination.reset(AsmVcOperandValue(seg, &instr->destination, state, open));
        if (destination == nullptr) {
          PutFalse(seg);
          return false;
        }
      }
      ValuePtr result(AsmAluExec(kind, destination.get(), source.get(), &state->flags, env));
      // Comparisons leave their result in state->flags, already updated by the call above, and
      // write no destination.
      if (kind == ASM32_CMP || kind == ASM32_TEST) return true;
      TypePtr type = OperandType(unit, &instr->destination);
      // The same 32 bits stand for different integers depending on the destination's type: all
      // ones is 4294967295 when unsigned and -1 when signed. The value must match the reading that
      // the C type gives it.
      value.reset(Wrap(AsmTypeIsUnsigned(type.get()) ? kPreludeUnsignedLastNbits
                                                  : kPreludeSignedLastNbits,
                       result.get(), 32, env));
    }
  }
  const AsmInstrOperand *dst = &instr->destination;
  if (AsmOperandIsRegister(unit, dst)) {
    // Ownership passes to the state. A register write prints nothing; later instructions simply
    // see the new expression.
    SetRegister(state, unit->operands[dst->member].group, value.release());
    return true;
  }
  if (!AsmOperandIsMemory(unit, dst)) {
    FatalInternalError("AsmVcReplay: instruction %u writes no register or memory", instr->index);
  }
  // No register has changed since the operands were read, so this is the same address that a read
  // of the destination used.
  ValuePtr address(AsmVcOperandAddress(seg, dst, state));
  if (address == nullptr) {
    PutFalse(seg);
    return false;
  }
  const char *word = OperandWord(unit, dst);
  // The old content does not matter for the write, so the cell is asked for with any value and
  // given back with the new one. An instruction that also read this cell has 3 parentheses open
  // from the read and 2 from here, 5 in all.
  AsmVcCellText(seg, address.get(), word, nullptr);
  Put(seg, " ** (");
  AsmVcCellText(seg, address.get(), word, value.get());
  Put(seg, " -* (");
  *open += 2;
  return true;
}

// The value X of a symbol operand for its sign-extension condition.
const ExprVal *SymbolValue(const AsmInvocationEvidence *e, const AsmInstrOperand *op) {
  // A value recorded on the operand itself takes precedence over the invocation's input; null
  // means that neither exists.
  if (op->value != nullptr) return op->value;
  return op->member >= 0 ? ListAt(e->inputs, static_cast<uint32_t>(op->member)) : nullptr;
}

// Declaration and use both build the name here and so agree. Unit 2, call 1, instruction 5 gives
// asm_next_pc_u2_call1_i5. Three ten-digit numbers make 50 characters, which fits the buffer.
std::string NextPcName(const AsmInvocationEvidence *e, const AsmInstr *instr) {
  char buffer[96];
  snprintf(buffer, sizeof buffer, "asm_next_pc_u%u_call%u_i%u", e->unit_id, e->invocation_id,
           instr->index);
  return buffer;
}

// ---- Segment inputs ------------------------------------------------------------------

// The C successors of every exit, without the captured state's existentials
// and its propositions.
AssertionList *PrepareTargets(const AsmInvocationEvidence *e) {
  AssertionList *targets = nullptr;
  for (const AsmEvidenceExit *x = e->exits; x != nullptr; x = x->next) {
    for (const AssertionList *n = x->successors; n != nullptr; n = n->next) {
      if (n->assertion == nullptr) continue;
      Assertion *t = AssertionDeepCopy(n->assertion);
      if (e->captured != nullptr) {
        // The start of a segment declares these variables. Leaving them bound in the successor as
        // well would make it speak of new variables instead of the captured ones.
        for (size_t i = 0; i < BinderGroupSize(&e->captured->exist_list); i++) {
          int32_t id = BinderGroupAt(&e->captured->exist_list, i)->id;
          if (BinderGroupFindById(&t->exist_list, id) != nullptr) {
            BinderGroupRemoveById(&t->exist_list, id);
          }
        }
        for (const PropList *p = e->captured->prop_list; p != nullptr; p = p->next) {
          // Walks by the address of the link, so that a node can be taken out at the head or in
          // the middle without a special case. Each captured proposition removes all its equals.
          PropList **slot = &t->prop_list;
          while (*slot != nullptr) {
            if (PropositionCheckEqual((*slot)->prop, p->prop)) {
              PropList *gone = *slot;
              *slot = gone->next;
              // Cut off before freeing, so that the rest of the list is not freed with this node.
              gone->next = nullptr;
              PropListFree(gone);
            } else {
              slot = &(*slot)->next;
            }
          }
        }
      }
      targets = AssertionListAppend(t, targets);
    }
  }
  return targets;
}

// The entry registers: each register group holds the input value of its
// first reading operand.
void EntryRegisters(const AsmInvocationEvidence *e, AsmVcState *state) {
  // A register group that no operand reads stays null, so an instruction that uses it before
  // writing it leads to False instead of an invented value.
  const AsmUnit *unit = e->unit;
  for (uint32_t g = 0; g < unit->group_count && g < state->count; g++) {
    if (unit->groups[g].kind != ASM_REG) continue;
    for (uint32_t i = 0; i < unit->operand_count; i++) {
      const AsmOperand *op = &unit->operands[i];
      if (op->group != g || (op->direction & ASM_DIR_READ) == 0 || op->kind == ASM_MEM) continue;
      const ExprVal *input = ListAt(e->inputs, i);
      if (input != nullptr) state->registers[g] = ExprValDeepCopy(input);
      // Ends the search at the first reading operand, even when that operand has no recorded
      // input.
      break;
    }
  }
}

// The flags of a recorded machine state: the first six of the eight machine
// entries at the bottom of its stack.
void FlagsOfState(const CexprExecState *s, AsmVcState *state) {
  int32_t length = ExprValListLength(s->stack);
  // A stack too short to hold the machine entries leaves the flags unset.
  if (length < 8) return;
  const ExprValListNode *node = s->stack->head;
  // With 11 entries, 3 are skipped, the next six become flags and the last two are left alone.
  for (int32_t i = 0; i < length - 8; i++) node = node->next;
  for (int32_t k = 0; k < kAsmFlagCount; k++, node = node->next) {
    state->flags.flag[k] = ExprValDeepCopy(node->value);
  }
}

void AddScratch(Assertion *scratch, const ExprVal *value) {
  if (value == nullptr) return;
  // The comparison is never printed. It merely carries the value's variables into an assertion
  // from which AsmVcCollectBinders can gather them; the 0 has no meaning.
  AssertionAddProp(scratch, PropNewCompare(PROP_EQ, ExprValDeepCopy(value), ExprValNewConst(0)));
}

// "v = 0" for every input value, output address, instruction operand value
// and start register value: their variables must be bound and named.
Assertion *ScratchAssertion(const AsmInvocationEvidence *e, const AsmVcState *state) {
  // The caller owns the result. Every instruction is covered, also those before the segment's
  // first one, because the symbol conditions are printed for the whole program.
  Assertion *scratch = AssertionNew();
  for (const ExprValList *list : {e->inputs, e->output_addresses}) {
    for (const ExprValListNode *n = list != nullptr ? list->head : nullptr; n != nullptr;
         n = n->next) {
      AddScratch(scratch, n->value);
    }
  }
  for (const AsmInstr *i = e->program->head; i != nullptr; i = i->next) {
    AddScratch(scratch, i->source.value);
    AddScratch(scratch, i->destination.value);
  }
  for (uint32_t g = 0; g < state->count; g++) AddScratch(scratch, state->registers[g]);
  return scratch;
}

const BinderDecl *FindDecl(const Assertion *a, int32_t id) {
  if (a == nullptr) return nullptr;
  // A binder that has the id but is not of term sort does not end the search; the next group is
  // still tried.
  for (const BinderGroup *group : {&a->context_binders, &a->given_vars, &a->exist_list}) {
    const BinderDecl *decl = BinderGroupFindById(const_cast<BinderGroup *>(group), id);
    if (decl != nullptr && decl->sort == BINDER_TERM) return decl;
  }
  return nullptr;
}

}  // namespace

// ---- Replay state ------------------------------------------------------------------------

AsmVcState *AsmVcStateNew(uint32_t count) {
  // Zero filling matters: a null register or flag means that its value is unknown, and the replay
  // tests for that.
  auto *state = static_cast<AsmVcState *>(xmalloc(sizeof(AsmVcState)));
  memset(static_cast<void *>(state), 0, sizeof(AsmVcState));
  state->count = count;
  // One slot more than needed, so that a program without register groups does not ask for zero
  // bytes.
  state->registers = static_cast<ExprVal **>(xmalloc((count + 1) * sizeof(ExprVal *)));
  memset(static_cast<void *>(state->registers), 0, (count + 1) * sizeof(ExprVal *));
  return state;
}

// Shares nothing with the original, so replaying a taken jump cannot disturb the registers or
// flags of the path that falls through.
AsmVcState *AsmVcStateCopy(const AsmVcState *state) {
  AsmVcState *copy = AsmVcStateNew(state->count);
  for (uint32_t g = 0; g < state->count; g++) copy->registers[g] = ExprValDeepCopy(state->registers[g]);
  AsmFlagsCopy(&copy->flags, &state->flags);
  return copy;
}

void AsmVcStateFree(AsmVcState *state) {
  if (state == nullptr) return;
  for (uint32_t g = 0; g < state->count; g++) ExprValFree(state->registers[g]);
  free(state->registers);
  AsmFlagsClear(&state->flags);
  free(state);
}

// ---- Parts -----------------------------------------------------------------------------------

void AsmVcCellText(AsmVcSegment *seg, const ExprVal *address, const char *word,
                   const ExprVal *value) {
  // If the back end prints the address as p and the value as 5, the word Int gives ((p) # Int |->
  // (5)). A null value gives ((p) # Int |->_), a cell with its content left open.
  Put(seg, "((");
  PutExpr(seg, address);
  Put(seg, ") # ");
  Put(seg, word);
  Put(seg, " |->");
  if (value != nullptr) {
    Put(seg, " (");
    PutExpr(seg, value);
    Put(seg, ")");
  } else {
    Put(seg, "_");
  }
  Put(seg, ")");
}

// Returns a new expression, or null when a base or index register has no known value. An operand
// that has no address at all stops the run.
ExprVal *AsmVcOperandAddress(AsmVcSegment *seg, const AsmInstrOperand *op,
                             const AsmVcState *state) {
  const AsmUnit *unit = UnitOf(seg);
  if (op->absolute) return ExprValDeepCopy(op->value);
  // The address was fixed by the C side, so it comes from the evidence and not from a register;
  // operands that are only read use this same list.
  if (AsmOperandIsGnuKind(unit, op, ASM_MEM)) {
    return ExprValDeepCopy(ListAt(seg->evidence->output_addresses, static_cast<uint32_t>(op->member)));
  }
  if (!op->memory) FatalInternalError("AsmVcOperandAddress: operand without an address");
  ValuePtr zero;
  const ExprVal *base = nullptr;
  // Without a base register the sum starts from 0. The constant is held outside this branch
  // because base must stay valid until the call at the end.
  if (op->base_less || op->member < 0) {
    zero.reset(ExprValNewConst(0));
    base = zero.get();
  } else {
    base = RegisterOf(seg, state, op->member);
    if (base == nullptr) return nullptr;
  }
  const ExprVal *index = nullptr;
  if (op->index >= 0) {
    index = RegisterOf(seg, state, op->index);
    if (index == nullptr) return nullptr;
  }
  return AsmAddress(base, index, op, seg->env);
}

// Immediates and registers yield a copy and print nothing. A memory operand prints a read prefix
// and yields a new variable for the loaded value; null means that the address is unknown, in which
// case nothing has been printed.
ExprVal *AsmVcOperandValue(AsmVcSegment *seg, const AsmInstrOperand *op, const AsmVcState *state,
                           int32_t *open) {
  const AsmUnit *unit = UnitOf(seg);
  if (AsmOperandIsTemplateImmediate(op)) return ExprValDeepCopy(op->value);
  if (AsmOperandIsGnuImmediate(unit, op)) {
    return ExprValDeepCopy(ListAt(seg->evidence->inputs, static_cast<uint32_t>(op->member)));
  }
  if (AsmOperandIsRegister(unit, op)) return ExprValDeepCopy(RegisterOf(seg, state, op->member));
  if (!AsmOperandIsMemory(unit, op)) FatalInternalError("AsmVcOperandValue: an operand of no kind");
  ValuePtr address(AsmVcOperandAddress(seg, op, state));
  if (address == nullptr) return nullptr;
  char name[32];
  // The counter belongs to the segment and is shared by both sides of a branch, so nested reads
  // get distinct names, starting with asm_old_1.
  snprintf(name, sizeof name, "asm_%s_%u", "old", ++seg->fresh);
  LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, seg->env);
  LogicVarTypeSetMono(var, CoreTypeNewFreeRef(kAtypeZ));
  // The variable must be in the map before its text is looked up for the binder below.
  PrintNameMapAdd(seg->map, PRINT_NAME_IDENTIFIER, xstrdup(name), var->id);
  ValuePtr value(ExprValNewVar(var->id));
  const char *word = OperandWord(unit, op);
  // Reads the cell and hands it back unchanged: "(EX v : Z, cell ** (cell -* (". Three parentheses
  // stay open, because the rest of the goal may name v and has to lie within its scope.
  Put(seg, "(EX ");
  Put(seg, PrintNameGetText(PrintNameMapFind(seg->map, var->id)));
  Put(seg, Lean(seg) ? " : Int, " : " : Z, ");
  AsmVcCellText(seg, address.get(), word, value.get());
  Put(seg, " ** (");
  AsmVcCellText(seg, address.get(), word, value.get());
  Put(seg, " -* (");
  *open += 3;
  return value.release();
}

// Takes the register cells out of an assertion. With as_goal 0 their values are loaded into state;
// otherwise state is only read and each cell becomes an equation. For group 2 holding y, a cell
// with value x turns into y = x.
void AsmVcRegistersFromAssertion(const AsmInvocationEvidence *e, Assertion *assertion,
                                 AsmVcState *state, int32_t as_goal) {
  SepList **slot = &assertion->sep_list;
  while (*slot != nullptr) {
    Sep *sep = (*slot)->sep;
    int32_t group = -1;
    if (sep != nullptr && sep->tag == SEP_DATA_AT) group = GroupOfLocation(e, sep->data_at.addr);
    if (sep != nullptr && sep->tag == SEP_UNDEF_DATA_AT) {
      group = GroupOfLocation(e, sep->undef_data_at.addr);
    }
    // Ordinary memory cells stay in the assertion.
    if (group < 0) {
      slot = &(*slot)->next;
      continue;
    }
    SepList *node = *slot;
    *slot = node->next;
    node->next = nullptr;
    // A register cell with undefined content is dropped without further effect: loading leaves the
    // register as it was, and a goal demands nothing of it.
    if (sep->tag == SEP_DATA_AT) {
      uint32_t g = static_cast<uint32_t>(group);
      const ExprVal *reg = g < state->count ? state->registers[g] : nullptr;
      if (as_goal == 0) {
        if (g < state->count) SetRegister(state, g, ExprValDeepCopy(sep->data_at.value));
      } else if (reg == nullptr) {
        // The goal demands a value from a register whose value is unknown, so it is made
        // unprovable instead of losing the demand.
        AssertionAddProp(assertion, PropNewFalse());
      } else {
        AssertionAddProp(assertion, PropNewCompare(PROP_EQ, ExprValDeepCopy(reg),
                                                   ExprValDeepCopy(sep->data_at.value)));
      }
    }
    // The cell's parts were copied above, since they go away with this node.
    SepListFree(node);
  }
  // Has to follow the removal of the cells, which were the places that mentioned these variables.
  DropLocationBinders(e, assertion);
  LocalList *table = assertion->local_list;
  if (table == nullptr) return;
  // Removal waits until the walk is over, so that the walk does not step through a list that is
  // changing. Plain C locals are kept.
  std::vector<int32_t> asm_ids;
  for (const LocalListEntry *entry = table->head; entry != nullptr; entry = entry->next) {
    if (entry->kind != T_LOCAL_PLAIN) asm_ids.push_back(entry->id);
  }
  for (int32_t id : asm_ids) LocalRemove(id, table);
}

void AsmVcCollectBinders(EntailmentContext *ctx, Assertion *assertion,
                         const AsmInvocationEvidence *evidence, const Assertion *start,
                         SymbolEnv *env) {
  // Existentials are left out because the assertion binds them itself where it is printed.
  IdList *vars = AssertionFreeVarsExceptExists(assertion, env);
  for (const IdList *n = vars; n != nullptr; n = n->next) {
    int32_t id = static_cast<int32_t>(n->id);
    // Variables already quantified and variables that stand for addresses need no new binder.
    if (BinderGroupFindById(&ctx->binders, id) != nullptr || !Not_Addr(id, env)) continue;
    // The nearest declaration wins: the assertion itself, then the captured state, the segment's
    // start and last the entry state.
    const BinderDecl *decl = FindDecl(assertion, id);
    if (decl == nullptr) decl = FindDecl(evidence->captured, id);
    if (decl == nullptr) decl = FindDecl(start, id);
    if (decl == nullptr && evidence->entry != nullptr) decl = FindDecl(evidence->entry->assertion, id);
    if (decl != nullptr) {
      BinderGroupAddCopy(&ctx->binders, decl);
    } else {
      LogicVar *var = EnvFindLogicVarById(id, env);
      // Variables of these categories are not quantified, and an id unknown to the environment has
      // nothing to declare.
      if (var == nullptr || var->category == LOGIC_EXTERN || var->category == LOGIC_PROJ ||
          var->category == LOGIC_SEPDEF) {
        continue;
      }
      CoreType *type = LogicVarCoreType(var);
      if (type == nullptr) continue;
      BinderGroupAddTerm(&ctx->binders, id, var->name != nullptr ? var->name : "v",
                         CoreTypeRetain(type));
    }
    // A name that is already in the map stays, so that text printed from the same map agrees on
    // it.
    if (PrintNameMapFind(ctx->map, id) == nullptr) {
      const BinderDecl *added = BinderGroupFindById(&ctx->binders, id);
      PrintNameMapAdd(ctx->map, PRINT_NAME_IDENTIFIER, xstrdup(added->name), id);
    }
  }
  IdListFree(vars);
  CollectAssertionPrintNames(assertion, ctx->map, env);
}

// Ends at the exit, at a cutpoint, at a missing value or when the budget is spent. The parentheses
// opened by this call are closed by this call, so a nested replay leaves balanced text.
void AsmVcReplay(AsmVcSegment *seg, const AsmInstr *instr, AsmVcState *state, uint32_t budget) {
  int32_t open = 0;
  const bool lean = Lean(seg);
  for (;;) {
    if (instr == nullptr) {
      WriteExitGoal(seg, state, &open);
      break;
    }
    // Labels and annotations use up budget too. A path that only moves forward through N
    // instructions spends at most N of the N + 1 given, while a loop without a cutpoint runs out
    // and ends in False.
    if (budget == 0) {
      PutFalse(seg);
      break;
    }
    budget--;
    int32_t kind = instr->kind;
    if (kind == ASM_LABEL) {
      instr = instr->next;
      continue;
    }
    if (kind == ASM_ANNOTATION) {
      if (IsCutpointAnnotation(instr)) {
        // The path stops here; what follows the cutpoint is proved by the segments that start from
        // its recorded states.
        WriteCutpointGoal(seg, instr, state);
        break;
      }
      instr = instr->next;
      continue;
    }
    char comment[64];
    snprintf(comment, sizeof comment, lean ? "/- i%u %s -/ " : "(* i%u %s *) ", instr->index,
             AsmMnemonicName(kind));
    Put(seg, comment);
    if (kind == ASM_JMP) {
      instr = AfterTarget(seg, instr);
      continue;
    }
    // Relies on the conditional jumps being numbered in one unbroken run from ASM_JE to ASM_JAE.
    if (kind >= ASM_JE && kind <= ASM_JAE) {
      ValuePtr condition(AsmJccCondition(kind, &state->flags));
      if (condition == nullptr) {
        PutFalse(seg);
        break;
      }
      ValuePtr simple(ExprValSimplify(condition.get(), seg->env));
      // A condition with a known value selects one path, so the other is not written at all.
      if (simple->tag == EXPR_VAL_CONST) {
        instr = simple->const_value != 0 ? AfterTarget(seg, instr) : instr->next;
        continue;
      }
      // Writes "((c = 0 || (taken)) && (c = 1 || (rest": the taken path needs proof unless c is 0,
      // the fall-through unless c is 1. Three parentheses remain open for the rest. Both paths are
      // written in full, so n undecided jumps in a row can give up to 2^n endings.
      Put(seg, "((“ ");
      PutExpr(seg, simple.get());
      Put(seg, " = 0 ” || (");
      AsmVcState *taken = AsmVcStateCopy(state);
      // The nested call gets its own copy of the remaining budget, so both paths can still run to
      // their end.
      AsmVcReplay(seg, AfterTarget(seg, instr), taken, budget);
      AsmVcStateFree(taken);
      Put(seg, ")) && (“ ");
      PutExpr(seg, simple.get());
      Put(seg, " = 1 ” || (");
      open += 3;
      instr = instr->next;
      continue;
    }
    // False has already been written, so nothing more may follow but the closing parentheses.
    if (!ReplayInstr(seg, instr, state, &open)) break;
    instr = instr->next;
  }
  CloseParens(seg, open);
}

// ---- Segments and the whole condition --------------------------------------------------------

void AsmVcSegmentPrint(AsmInvocationEvidence *evidence, SymbolEnv *env, FILE *file,
                       const char *name, const AsmVcBackend *backend, const CexprExecState *start,
                       uint32_t first) {
  const bool lean = backend->lean != 0;
  const AsmUnit *unit = evidence->unit;
  AssertionList *targets = PrepareTargets(evidence);
  AsmVcState *state = AsmVcStateNew(unit->group_count);
  AssertionPtr source;
  // A start state means a segment that begins at a cutpoint; null means the entry, where registers
  // come from the inputs and the flags are unset.
  if (start != nullptr) {
    source.reset(AssertionDeepCopy(start->assertion));
    // Also strips the register cells from source, so the printed premise holds just the memory
    // that is left.
    AsmVcRegistersFromAssertion(evidence, source.get(), state, 0);
    FlagsOfState(start, state);
    // The successors may name the captured state's existentials, which the
    // start must declare.
    if (evidence->captured != nullptr) {
      for (size_t i = 0; i < BinderGroupSize(&evidence->captured->exist_list); i++) {
        const BinderDecl *decl = BinderGroupAt(&evidence->captured->exist_list, i);
        if (BinderGroupFindById(&source->exist_list, decl->id) == nullptr) {
          BinderGroupAddCopy(&source->exist_list, decl);
        }
      }
    }
  } else {
    source.reset(AssertionDeepCopy(evidence->captured));
    EntryRegisters(evidence, state);
  }

  PrintNameMap *outer = PrintNameMapNew(env);
  CollectEntailmentPrintNames(source.get(), targets, outer, env);
  EntailmentContext ctx;
  EntailmentContextInit(&ctx, source.get(), targets, 0, outer, env);
  PrintNameMapFree(outer);
  // Covers all cutpoints, not just those this segment reaches, because the quantifiers are printed
  // before the replay finds out where it ends. The goals are throwaway copies, and state is not
  // changed.
  for (const AsmCutpoint *c = evidence->cutpoints; c != nullptr; c = c->next) {
    for (const AssertionList *list : {c->cases, c->reached}) {
      for (const AssertionList *n = list; n != nullptr; n = n->next) {
        if (n->assertion == nullptr) continue;
        AssertionPtr goal(AssertionDeepCopy(n->assertion));
        AsmVcRegistersFromAssertion(evidence, goal.get(), state, 1);
        AsmVcCollectBinders(&ctx, goal.get(), evidence, source.get(), env);
      }
    }
  }
  AssertionPtr scratch(ScratchAssertion(evidence, state));
  AsmVcCollectBinders(&ctx, scratch.get(), evidence, source.get(), env);

  std::vector<std::string> next_pc;
  for (const AsmInstr *i = evidence->program->head; i != nullptr; i = i->next) {
    if (i->source.symbol_kind == ASM_SYM_RIP || i->destination.symbol_kind == ASM_SYM_RIP) {
      std::string pc = NextPcName(evidence, i);
      // Reserved before printing, so that no variable is given the same text.
      PrintNameMapReserveText(ctx.map, pc.c_str());
      // Declared by the entry segment alone. AsmVcPrint prints that one first, and the cutpoint
      // segments refer to the same names.
      if (start == nullptr) {
        fprintf(file, lean ? "axiom %s : Int\n" : "Parameter %s : Z.\n", pc.c_str());
      }
    }
  }

  AsmVcSegment seg{evidence, env, file, backend, ctx.map, ctx.targets, 0};
  fprintf(file, lean ? "\nnoncomputable def %s : Prop :=\n" : "\nDefinition %s : Prop :=\n", name);
  backend->print_binders(&ctx, ctx.map, env, file);
  EntailmentContextDetachProps(&ctx);
  backend->print_assertion(ctx.source, 1, "(", ")", env, ctx.map, file);
  Put(file, "\n  |-- (");
  int32_t open = 0;
  // Asks that a symbol's value survive being cut to 32 bits and sign-extended. 2^31 - 1 passes,
  // whereas 2^31 gives -2147483648 on the left and 2147483648 on the right. Symbols relative to
  // the next instruction are measured from its address, hence the subtraction.
  for (const AsmInstr *i = evidence->program->head; i != nullptr; i = i->next) {
    for (const AsmInstrOperand *op : {&i->source, &i->destination}) {
      if (op->symbol_kind == ASM_SYM_NONE) continue;
      const ExprVal *x = SymbolValue(evidence, op);
      std::string pc = op->symbol_kind == ASM_SYM_RIP ? " - " + NextPcName(evidence, i) : "";
      Put(file, "(“ (signed_last_nbits (");
      if (x != nullptr) PutExpr(&seg, x);
      Put(file, pc.c_str());
      Put(file, ") 32) = (signed_last_nbits (");
      if (x != nullptr) PutExpr(&seg, x);
      Put(file, pc.c_str());
      Put(file, ") 64) ” && ");
      // Each condition leaves one parenthesis open around what follows; the replay does not know
      // of them, so they are closed after it returns.
      open++;
    }
  }
  const AsmInstr *from = evidence->program->head;
  uint32_t count = 0;
  for (const AsmInstr *i = evidence->program->head; i != nullptr; i = i->next) count++;
  while (from != nullptr && from->index < first) from = from->next;
  // Here first is an instruction index. When no instruction lies at or after it, from is null and
  // the replay writes the exit goal at once.
  AsmVcReplay(&seg, from, state, count + 1);
  CloseParens(&seg, open);
  Put(file, lean ? ")\n" : ").\n");

  EntailmentContextFree(&ctx);
  AsmVcStateFree(state);
  AssertionListFree(targets);
}

// Returns 1 when the definition was written and 0 when nothing was, so a caller must not refer to
// name after a 0.
int32_t AsmVcPrint(AsmInvocationEvidence *evidence, SymbolEnv *env, FILE *file, const char *name,
                   const AsmVcBackend *backend) {
  if (file == nullptr) return 0;
  if (evidence == nullptr || evidence->unit == nullptr || evidence->program == nullptr) {
    FatalInternalError("AsmVcPrint: evidence without its unit or program");
  }
  // Tested before any output, so an entry state with temporaries leaves no half-written definition
  // behind.
  if (evidence->entry != nullptr && evidence->entry->temps != nullptr) return 0;
  const bool lean = backend->lean != 0;
  // Without cutpoints the single segment carries the requested name itself, and no conjunction is
  // needed.
  if (evidence->cutpoints == nullptr) {
    AsmVcSegmentPrint(evidence, env, file, name, backend, nullptr, 0);
    return 1;
  }
  std::string entry = std::string(name) + "_entry";
  AsmVcSegmentPrint(evidence, env, file, entry.c_str(), backend, nullptr, 0);
  std::vector<std::string> cuts;
  // Counts on across cutpoints. For name vc, two states at annotation 4 and one at 9 give
  // vc_cut4_1, vc_cut4_2 and vc_cut9_3.
  uint32_t running = 0;
  for (const AsmCutpoint *c = evidence->cutpoints; c != nullptr; c = c->next) {
    for (const CexprExecState *s = c->states; s != nullptr; s = s->next) {
      char suffix[48];
      snprintf(suffix, sizeof suffix, "_cut%u_%u", c->annotation, ++running);
      cuts.push_back(std::string(name) + suffix);
      // Starts one past the annotation; starting on it would end the replay at once at the same
      // cutpoint.
      AsmVcSegmentPrint(evidence, env, file, cuts.back().c_str(), backend, s, c->annotation + 1);
    }
  }
  fprintf(file, lean ? "\nnoncomputable def %s : Prop := %s" : "\nDefinition %s : Prop := %s",
          name, entry.c_str());
  for (const std::string &cut : cuts) fprintf(file, lean ? " ∧ %s" : " /\\ %s", cut.c_str());
  Put(file, lean ? "\n" : ".\n");
  return 1;
}
