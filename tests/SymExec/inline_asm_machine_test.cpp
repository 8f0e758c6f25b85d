// The inline-asm machine and the C boundary on hand-built C states: operand
// capture, the instructions, jumps and flags, cycles, exits copied into the
// C outputs, and the boundary checks of exits that no C program produces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmAssertion.h"
#include "SymExec/SymExec/InlineAsmEvidence.h"
#include "SymExec/SymExec/InlineAsmMachine.h"
#include "SymExec/SymExec/InlineAsmProgram.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/VerifyReport.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/inner_format.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/settings.h"
#include "common/trace.h"
#include "assertions/logic_ref.h"
#include "compiler/logic_type.h"
#include "frontend/inline_asm.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/pipeline.h"
#include "strategy/strategy_load.h"
#include "tests/common/process_state.h"

namespace {

// Type id that L gives to the logic variables it makes.
constexpr uint32_t kZ = 1;

// A test writes a C source with Load, builds states with State and Prop, runs them through Exec
// and reads the result as text through Successors. The states and variables refer to ids of env_,
// so Load has to come before them.
class AsmMachineTest : public testing::Test {
 protected:
  void SetUp() override {
    // Runs ahead of the assignments below so that it cannot undo them.
    ResetProcessState();
    ParasArch = 64;
    ParasEndian = "little";
    ParasSyntaxOnly = 1;
    InstallLocalListCallbacks();
    // mkstemps fills in the X characters in place; its second argument is the length of the ".c"
    // ending, which stays as it is.
    char name[] = "/tmp/orvo-asm-machine-XXXXXX.c";
    int fd = mkstemps(name, 2);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  // Table tests call TearDown and SetUp themselves between rows, so this must put each member back
  // to its starting value and not merely free it. States and witnesses go before the environment
  // whose ids they use.
  void TearDown() override {
    if (outcome_.states != nullptr) AssertionListFree(outcome_.states);
    WitnessSetFree(outcome_.witnesses);
    outcome_ = {nullptr, nullptr};
    // The cached ids belong to the environment freed next; a later L would otherwise hand out ids
    // that the new one does not know.
    logic_.clear();
    EnvFree(&env_);
    env_ = SymbolEnv{};
    remove(path_.c_str());
    AssertionLocalListCallbacksReset();
    ResetProcessState();
  }

  // Checks the source; gives its last unit.
  AsmUnit *Load(const char *source) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // checker opens the file.
    std::ofstream(path_) << source;
    SemanticCheckFile(path_.c_str(), &env_);
    AsmUnit *found = nullptr;
    // Asm units are looked up by ids drawn from one counter that other entities use too, so most
    // lookups may miss. The highest id that hits wins, which is the last unit in the source.
    for (uint32_t id = 1; id < env_.tables.next_id; id++) {
      int hit = 0;
      void *unit = HashMapFind(env_.tables.asm_units, IntToHashKey(static_cast<int32_t>(id)), &hit);
      if (hit) found = static_cast<AsmUnit *>(unit);
    }
    return found;
  }

  // Finds a variable by its C name. The highest matching id wins, so the latest declaration is
  // chosen, and entries without an address are passed over because a state needs a cell for the
  // variable.
  ProgVar *Var(const char *name) {
    ProgVar *last = nullptr;
    for (uint32_t id = 1; id < env_.tables.next_id; id++) {
      ProgVar *v = EnvFindProgVarById(static_cast<int32_t>(id), &env_);
      if (v != nullptr && v->name != nullptr && strcmp(v->name, name) == 0 && v->addr_id != 0) {
        last = v;
      }
    }
    EXPECT_NE(last, nullptr) << name;
    return last;
  }

  // A logic variable of type Z, made once per name.
  ExprVal *L(const std::string &name) {
    // One name must give one variable: a fact about L("a") constrains the cell holding L("a") only
    // if both have the same id. The expression returned is a new node each time.
    auto it = logic_.find(name);
    if (it == logic_.end()) {
      LogicVar *v = EnvNewLogicVar(LOGIC_FREE, name.c_str(), &env_);
      LogicVarTypeSetMono(v, CoreTypeNewFreeRef(kZ));
      it = logic_.emplace(name, v->id).first;
    }
    return ExprValNewVar(it->second);
  }
  // L makes a whole expression, so the id is read out and the node freed here. The variable itself
  // stays in logic_.
  int32_t Lid(const std::string &name) {
    ExprVal *v = L(name);
    int32_t id = static_cast<int32_t>(LogicVarRefId(&v->app.ref));
    ExprValFree(v);
    return id;
  }
  // Constant terms hold unsigned magnitudes, so a negative number is built as a negation: -5
  // becomes NEG of 5.
  static ExprVal *C(int64_t v) {
    return v < 0 ? ExprValNewUnop(EXPR_UNOP_NEG, ExprValNewConst(static_cast<uint64_t>(-v)))
                 : ExprValNewConst(static_cast<uint64_t>(v));
  }
  ExprVal *Addr(const char *name) { return ExprValNewVar(Var(name)->addr_id); }

  // One variable of a state together with the value its memory holds.
  struct Cell {
    const char *var;
    ExprVal *value;  // null: undefined
  };
  // A C state: each variable bound to its address, with its cell.
  Assertion *State(std::initializer_list<Cell> cells) {
    Assertion *a = AssertionNew();
    for (const Cell &c : cells) {
      ProgVar *v = Var(c.var);
      ExprVal *addr = Addr(c.var);
      LocalInsert(v->id, addr, a->local_list);
      Nimbratype *type = TransType(v->ctype);
      // With a value the cell prints as store(...); without one the state owns the memory but
      // knows no content, printed as has_permission(...).
      if (c.value != nullptr) {
        AssertionAddSep(a, SepNewDataAt(addr, type, c.value));
      } else {
        AssertionAddSep(a, SepNewUndefDataAt(addr, type));
      }
    }
    return a;
  }
  void Prop(Assertion *a, int32_t op, ExprVal *l, ExprVal *r) {
    AssertionAddProp(a, PropNewCompare(op, l, r));
  }

  // Inner-format text without the ids that follow names.
  static std::string Strip(char *text) {
    // Drops an underscore followed by digits, so a name like "x_17" compares as "x" however ids
    // were handed out. "reg_location_op0" keeps its ending, since letters follow that underscore.
    std::string out = std::regex_replace(text, std::regex("_[0-9]+"), "");
    free(text);
    return out;
  }
  std::string Text(Assertion *a) { return Strip(AssertionToStrInner(a, &env_)); }
  // The texts of the successors in list order, each closed by a "--" line.
  std::string Successors() {
    std::string out;
    for (AssertionList *n = outcome_.states; n != nullptr; n = n->next) out += Text(n->assertion) + "\n--\n";
    return out;
  }
  int32_t SuccessorCount() {
    int32_t n = 0;
    for (AssertionList *l = outcome_.states; l != nullptr; l = l->next) n++;
    return n;
  }
  // Counts the safety witnesses whose target is False, that is, the paths recorded as
  // contradictory. Before a run there is no witness set, and the count is 0.
  int32_t FalseTargets() {
    int32_t n = 0;
    for (const SafetyCheckerWit *s = outcome_.witnesses != nullptr ? outcome_.witnesses->safety : nullptr;
         s != nullptr; s = s->next) {
      if (s->target != nullptr && s->target->prop != nullptr && s->target->prop->tag == PROP_KIND_FALSE) n++;
    }
    return n;
  }

  // Runs the statement on the states (taken over).
  void Exec(AsmUnit *unit, std::initializer_list<Assertion *> states) {
    AssertionList *list = nullptr;
    for (Assertion *a : states) list = AssertionListAppend(a, list);
    InlineAsmInvocationExec(&outcome_, list, unit, &env_, nullptr);
  }

  // Copies out an exit made from the machine entry by mutate (in a child).
  void BrokenExit(AsmUnit *unit, void (*mutate)(AsmMachineTest *, Assertion *, AsmInvocation *)) {
    // Captures a state with r = 2, lets mutate damage a copy of the machine entry, and hands that
    // copy to the copy-out as if the template had ended there. The invocation keeps the original
    // locations and bindings for comparison.
    AsmCapture *capture =
        AsmInvocationCapture(AssertionListAppend(State({{"r", C(2)}}), nullptr), unit, &env_);
    AsmInvocation *inv = capture->invocations;
    Assertion *exit_state = AssertionDeepCopy(inv->entry);
    mutate(this, exit_state, inv);
    ExecOutcome out{nullptr, nullptr};
    AsmExitCopyOut(&out, inv, AssertionListAppend(exit_state, nullptr), &env_, nullptr);
    // Reached only if the copy-out accepts the exit; status 0 then makes the caller's expectation
    // of status 1 fail.
    exit(0);
  }

  // An annotation asking for a cell the machine state lacks (in a child).
  void MissingFrame(AsmUnit *unit) {
    AsmCapture *capture =
        AsmInvocationCapture(AssertionListAppend(State({{"x", L("a")}, {"r", C(0)}}), nullptr), unit, &env_);
    AsmInvocation *inv = capture->invocations;
    Assertion *machine = AssertionDeepCopy(inv->entry);
    // Frame inference compares states in the annotation view, so the machine state is put into it
    // first.
    AsmAssertionBind(machine, inv, 1, &env_);
    Assertion *note = AssertionNew();
    // No cell of the machine state sits at this fresh address, so the annotation asks for memory
    // that cannot be matched.
    AssertionAddSep(note, SepNewDataAt(L("nowhere"), NimbratypeInt(0), C(1)));
    AssertionList *annotation = AssertionListAppend(note, nullptr);
    AssertionList *machine_list = AssertionListAppend(machine, nullptr);
    AsmAnnotationFrameInfer(annotation, machine_list, inv, nullptr, &env_);
    exit(0);
  }
  // k counts from 0 and must be below the length of the list, since the walk does not check for
  // its end.
  static ExprVal *ListAt(const ExprValList *list, int k) {
    const ExprValListNode *n = list->head;
    while (k-- > 0) n = n->next;
    return n->value;
  }

  SymbolEnv env_{};
  // Holds the result of the last run and owns it until TearDown. A test that runs twice has to
  // free and reset it in between.
  ExecOutcome outcome_{nullptr, nullptr};
  // From name to logic variable id, valid only for the current env_.
  std::map<std::string, int32_t> logic_;
  std::string path_;
};



// ---- Sources --------------------------------------------------------------------------

std::string Fn(const char *decls, const char *operands, const char *stmt) {
  // Builds a C function around one asm statement, with the Operands annotation directly before it
  // as the statement's own. Parameters x, y, u and locals r, s are there for the operands to name.
  // Doubled backslashes in stmt arrive in the C source as its escapes.
  return std::string("int f(int x, int y, unsigned u) {\n  int r = 0; int s = 0;\n") + decls +
         "  /*@ Operands " + operands + " */\n  " + stmt + "\n  return r;\n}\n";
}

// ---- Capture ----------------------------------------------------------------------------

struct CaptureRow {
  const char *name;
  const char *operands;
  const char *stmt;
  const char *cell;     // the register cell of group 0 in the machine entry
  int32_t local_kind;   // of op%0's asm LOCAL binding
};

// Checks what the machine starts from. A "+r" operand holds r's value 2, a "=r" operand has a
// register without a value, and an input tied to it fills that register with x's value a instead.
// A memory operand works on the C object and needs no register.
TEST_F(AsmMachineTest, CaptureMakesRegisterCellsAndBindings) {
  const CaptureRow rows[] = {
      {"ReadWriteHoldsTheValue", "op%0 : register<int>(r, \"rw\")",
       "asm(\"incl %0\" : \"+r\"(r) : : \"cc\");", "store(reg_location_op0, 2, I32)", T_ASM_VALUE},
      {"WriteOnlyIsUndefined", "op%0 : register<int>(r, \"w\")",
       "asm(\"movl $1, %0\" : \"=r\"(r));", "has_permission(reg_location_op0, I32)", T_ASM_VALUE},
      {"TiedInputFillsTheOutput", "op%0 : register<int>(r, \"w\") op%1 : register<int>(x, \"r\")",
       "asm(\"incl %0\" : \"=r\"(r) : \"0\"(x) : \"cc\");", "store(reg_location_op0, a, I32)",
       T_ASM_VALUE},
      {"MemoryOperandHasNoCell", "op%0 : memory<int>(r, \"rw\")",
       "asm(\"incl %0\" : \"+m\"(r) : : \"cc\");", "", T_ASM_MEM},
  };
  for (const CaptureRow &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a new environment, since Load and Var pick the last match among all ids.
    TearDown();
    SetUp();
    AsmUnit *unit = Load(Fn("", row.operands, row.stmt).c_str());
    ASSERT_NE(unit, nullptr);
    AsmCapture *capture = AsmInvocationCapture(
        AssertionListAppend(State({{"x", L("a")}, {"r", C(2)}}), nullptr), unit, &env_);
    ASSERT_NE(capture->invocations, nullptr);
    AsmInvocation *inv = capture->invocations;
    EXPECT_EQ(inv->next, nullptr);
    std::string entry = Text(inv->entry);
    // An empty cell text stands for a memory operand, for which no register location may appear in
    // the entry.
    if (row.cell[0] != '\0') {
      EXPECT_NE(entry.find(row.cell), std::string::npos) << entry;
      EXPECT_NE(ExprValListIsEmpty(inv->register_locations), true);
    } else {
      EXPECT_EQ(entry.find("reg_location"), std::string::npos) << entry;
    }
    // The binding is looked up by the invocation's own member id, the id the boundary checks use
    // later.
    LocalListEntry *e = LocalFindEntry(inv->member_local_ids[0], inv->entry->local_list);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, row.local_kind);
    // The captured C state has neither.
    EXPECT_EQ(Text(inv->captured).find("reg_location"), std::string::npos);
    // Register cells and asm bindings belong to the entry alone; the captured state has to stay a
    // plain C assertion.
    EXPECT_EQ(LocalHasAsmBinding(inv->captured->local_list), 0);
    AsmCaptureFree(capture);
  }
}

// x and y are both tied to operand 0, so one register must hold both values at entry. That is
// possible only if they can be proved equal.
TEST_F(AsmMachineTest, TiedInputsMustAgree) {
  const char *operands =
      "op%0 : register<int>(r, \"w\") op%1 : register<int>(x, \"r\") op%2 : register<int>(y, \"r\")";
  const char *stmt = "asm(\"incl %0\" : \"=r\"(r) : \"0\"(x), \"0\"(y) : \"cc\");";
  AsmUnit *unit = Load(Fn("", operands, stmt).c_str());
  ASSERT_NE(unit, nullptr);
  // Provably equal values are accepted.
  Assertion *a = State({{"x", L("a")}, {"y", L("b")}, {"r", C(0)}});
  // Without this fact a and b are unrelated variables and the two inputs could not share a
  // register.
  Prop(a, PROP_EQ, L("a"), L("b"));
  Exec(unit, {a});
  ASSERT_EQ(SuccessorCount(), 1);
  // incl works modulo 2^32, so the output is a + 1 wrapped to a signed 32-bit value and not the
  // plain sum.
  EXPECT_NE(Successors().find("store(r_p, signed_last_nbits((a + 1), 32), I32)"), std::string::npos)
      << Successors();
  // Different constants are not.
  EXPECT_EXIT(
      {
        Exec(unit, {State({{"x", C(1)}, {"y", C(2)}, {"r", C(0)}})});
        exit(0);
      },
      testing::ExitedWithCode(1),
      "Cannot prove consistent asm matching inputs op%1 and op%2[^\n]*\n(.*\n)*.*Captured op%1 = 1; "
      "op%2 = 2");
}

// A "=m" operand promises nothing about the old content, so the 5 must be gone even though the
// template is empty.
TEST_F(AsmMachineTest, WriteOnlyMemoryOutputIsUndefinedAtCapture) {
  // Nothing written: the object is left uninitialised.
  AsmUnit *unit = Load(Fn("", "op%0 : memory<int>(s, \"w\")", "asm(\"\" : \"=m\"(s));").c_str());
  ASSERT_NE(unit, nullptr);
  Exec(unit, {State({{"s", C(5)}, {"r", C(0)}})});
  ASSERT_EQ(SuccessorCount(), 1);
  EXPECT_NE(Successors().find("has_permission(s_p, I32)"), std::string::npos) << Successors();
  EXPECT_EQ(Successors().find("store(s_p, 5"), std::string::npos) << Successors();
}

// movl only writes its destination, so the undefined cell is filled with 7 without being read.
TEST_F(AsmMachineTest, WriteOnlyMemoryOutputTakesTheWrite) {
  AsmUnit *unit = Load(Fn("", "op%0 : memory<int>(s, \"w\")", "asm(\"movl $7, %0\" : \"=m\"(s));").c_str());
  ASSERT_NE(unit, nullptr);
  Exec(unit, {State({{"s", C(5)}, {"r", C(0)}})});
  ASSERT_EQ(SuccessorCount(), 1);
  EXPECT_NE(Successors().find("store(s_p, 7, I32)"), std::string::npos) << Successors();
}

// addl reads its destination before writing it. The cell lost its 5 at capture, so the read has
// nothing to return and the run stops.
TEST_F(AsmMachineTest, WriteOnlyMemoryOutputIsNotReadBeforeAWrite) {
  AsmUnit *unit = Load(
      Fn("", "op%0 : memory<int>(s, \"w\")", "asm(\"addl $1, %0\" : \"=m\"(s) : : \"cc\");").c_str());
  ASSERT_NE(unit, nullptr);
  EXPECT_EXIT(
      {
        Exec(unit, {State({{"s", C(5)}, {"r", C(0)}})});
        exit(0);
      },
      testing::ExitedWithCode(1), "cannot read memory through this pointer");
}

// ---- Exits -----------------------------------------------------------------------------

TEST_F(AsmMachineTest, SameAddressSameValueOutputsAreAccepted) {
  // Both outputs are stored to r, but each stores 1, so the order of the copies cannot matter.
  AsmUnit *unit = Load(Fn("", "op%0 : register<int>(r, \"w\") op%1 : register<int>(r, \"w\")",
                          "asm(\"movl $1, %0\\n\\tmovl $1, %1\" : \"=r\"(r), \"=r\"(r));")
                           .c_str());
  ASSERT_NE(unit, nullptr);
  Exec(unit, {State({{"r", C(0)}})});
  ASSERT_EQ(SuccessorCount(), 1);
  EXPECT_NE(Successors().find("store(r_p, 1, I32)"), std::string::npos) << Successors();
}

// Here r would be 1 or 2 depending on which output is copied last, so the boundary refuses instead
// of choosing an order.
TEST_F(AsmMachineTest, OverlappingOutputsWithDifferentValuesAreRefused) {
  AsmUnit *unit = Load(Fn("", "op%0 : register<int>(r, \"w\") op%1 : register<int>(r, \"w\")",
                          "asm(\"movl $1, %0\\n\\tmovl $2, %1\" : \"=r\"(r), \"=r\"(r));")
                           .c_str());
  ASSERT_NE(unit, nullptr);
  EXPECT_EXIT(
      {
        Exec(unit, {State({{"r", C(0)}})});
        exit(0);
      },
      testing::ExitedWithCode(1),
      "Unsupported overlapping asm register copyout targets \\(or target relation is not proved\\)");
}

TEST_F(AsmMachineTest, DistinctOutputsAreCopiedInOrder) {
  // Both copies can be kept only if the targets are known to be different objects, which is why
  // this case needs the rules loaded before it runs.
  AsmUnit *unit = Load(Fn("", "op%0 : register<int>(r, \"w\") op%1 : register<int>(s, \"w\")",
                          "asm(\"movl $1, %0\\n\\tmovl $2, %1\" : \"=r\"(r), \"=r\"(s));")
                           .c_str());
  ASSERT_NE(unit, nullptr);
  // Two locals are told apart by their separate cells, which the core rules show.
  loadBuiltinStrategies(&env_);
  Exec(unit, {State({{"r", C(0)}, {"s", C(0)}})});
  ASSERT_EQ(SuccessorCount(), 1);
  EXPECT_NE(Successors().find("store(r_p, 1, I32)"), std::string::npos) << Successors();
  EXPECT_NE(Successors().find("store(s_p, 2, I32)"), std::string::npos) << Successors();
  // Register locations exist only inside the asm statement and must not reach the C state after
  // it.
  EXPECT_EQ(Successors().find("reg_location"), std::string::npos) << Successors();
}

// The empty template leaves the output register as capture made it, owned but without a value, so
// there is nothing to store into r.
TEST_F(AsmMachineTest, OutputNeverWrittenHasNoFinalValue) {
  AsmUnit *unit = Load(Fn("", "op%0 : register<int>(r, \"w\")", "asm(\"\" : \"=r\"(r));").c_str());
  ASSERT_NE(unit, nullptr);
  EXPECT_EXIT(
      {
        Exec(unit, {State({{"r", C(0)}})});
        exit(0);
      },
      testing::ExitedWithCode(1), "Asm register output op%0 has no final value");
}

// Exit states built by hand from a machine entry: what no template does.
struct ExitRow {
  // Used only as the trace label of the row.
  const char *name;
  // A plain function pointer, so the rows must use lambdas that capture nothing and get all they
  // need as arguments.
  void (*mutate)(AsmMachineTest *t, Assertion *exit, AsmInvocation *inv);
  const char *message;
};

// A location is a bare logic variable, which is why its reference can be read directly. This takes
// the first one, the only one in the unit these rows use.
int32_t LocationId(AsmInvocation *inv) {
  const ExprVal *loc = inv->register_locations->head->value;
  return static_cast<int32_t>(LogicVarRefId(&loc->app.ref));
}

// Finds the memory cell of the first register location and gives its list node, so that a row can
// remove or alter it. Null means there is none. Any tag but SEP_DATA_AT is read as an undefined
// cell, so the state may hold just these two kinds.
SepList *LocationCell(Assertion *a, AsmInvocation *inv) {
  const ExprVal *loc = inv->register_locations->head->value;
  for (SepList *n = a->sep_list; n != nullptr; n = n->next) {
    const ExprVal *addr = n->sep->tag == SEP_DATA_AT ? n->sep->data_at.addr : n->sep->undef_data_at.addr;
    // Addresses are compared by structure, because the cell holds its own expression and not the
    // pointer kept in the invocation.
    if (ExprValEqual(addr, loc)) return n;
  }
  return nullptr;
}

// Each row breaks one rule of a machine exit: operand bindings are unchanged, no other asm binding
// exists, each location is still existentially bound, it has exactly one cell of the right type,
// and it is mentioned nowhere else.
TEST_F(AsmMachineTest, BoundaryRefusesBrokenExits) {
  const ExitRow rows[] = {
      {"LostBinding", [](AsmMachineTest *, Assertion *a, AsmInvocation *inv) {
         // The register cell is still there; losing only the name bound to it is enough for a
         // refusal.
         LocalRemove(inv->member_local_ids[0], a->local_list);
       }, "Asm exit changed or lost an operand LOCAL binding"},
      {"RenamedBinding", [](AsmMachineTest *, Assertion *a, AsmInvocation *inv) {
         // The id, kind and location are put back as they were and only the name differs, so this
         // fails only if names are compared.
         LocalRemove(inv->member_local_ids[0], a->local_list);
         LocalInsertAsm(inv->member_local_ids[0], T_ASM_VALUE, "other",
                        inv->register_locations->head->value, a->local_list);
       }, "Asm exit changed or lost an operand LOCAL binding"},
      {"ExtraAsmBinding", [](AsmMachineTest *, Assertion *a, AsmInvocation *inv) {
         // The operand's own binding is intact here; what is refused is the second one beside it.
         LocalInsertAsm(99999, T_ASM_MEM, "extra", inv->register_locations->head->value, a->local_list);
       }, "Unexpected asm LOCAL binding at the C boundary"},
      {"LostExScope", [](AsmMachineTest *, Assertion *a, AsmInvocation *inv) {
         // The cell and binding stay, but the location is no longer existential, so it would be a
         // free name in the C state.
         BinderGroupRemoveById(&a->exist_list, LocationId(inv));
       }, "Asm exit lost the EX scope of a register location"},
      {"MissingCell", [](AsmMachineTest *, Assertion *a, AsmInvocation *inv) {
         // Without its cell the exit gives no value for the register.
         a->sep_list = SepListRemove(LocationCell(a, inv), a->sep_list);
       }, "Asm exit is missing a register resource"},
      {"TwoCells", [](AsmMachineTest *, Assertion *a, AsmInvocation *inv) {
         // A second cell at the same address would leave two candidates, here 2 and 3, for one
         // output.
         AssertionAddSep(a, SepNewDataAt(ExprValDeepCopy(inv->register_locations->head->value),
                                         NimbratypeInt(0), ExprValNewConst(3)));
       }, "Asm exit requires one correctly typed resource per register location"},
      {"WrongType", [](AsmMachineTest *, Assertion *a, AsmInvocation *inv) {
         // The count of cells stays at one, but the type is now a 64-bit int, so the row tests the
         // type and not the number.
         a->sep_list = SepListRemove(LocationCell(a, inv), a->sep_list);
         AssertionAddSep(a, SepNewDataAt(ExprValDeepCopy(inv->register_locations->head->value),
                                         NimbratypeInt64(0), ExprValNewConst(3)));
       }, "Asm exit requires one correctly typed resource per register location"},
      {"LocationEscapes", [](AsmMachineTest *, Assertion *a, AsmInvocation *inv) {
         // A pure fact outlives the register cell, so a location named in it would be carried into
         // the C successor.
         AssertionAddProp(a, PropNewCompare(PROP_GE, ExprValDeepCopy(inv->register_locations->head->value),
                                            ExprValNewConst(0)));
       }, "Asm register location escapes into the C successor or output value"},
      {"ValueMentionsLocation", [](AsmMachineTest *, Assertion *a, AsmInvocation *inv) {
         // The value becomes the location itself. Copying it out would store a register's address
         // term in r, so the output value is searched as well as the state.
         Sep *cell = LocationCell(a, inv)->sep;
         ExprValFree(cell->data_at.value);
         cell->data_at.value = ExprValDeepCopy(inv->register_locations->head->value);
       }, "Asm register location escapes into the C successor or output value"},
  };
  // One unit serves all rows, because each mutation happens in a child process and leaves this one
  // unchanged.
  AsmUnit *unit = Load(Fn("", "op%0 : register<int>(r, \"rw\")", "asm(\"incl %0\" : \"+r\"(r) : : \"cc\");").c_str());
  ASSERT_NE(unit, nullptr);
  for (const ExitRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(BrokenExit(unit, row.mutate), testing::ExitedWithCode(1), row.message);
  }
}

// A contradictory exit yields no successor but must leave a witness with target False, so that
// dropping it still has to be proved. The second half shows that the contradiction alone made the
// difference.
TEST_F(AsmMachineTest, InconsistentExitHasNoSuccessor) {
  AsmUnit *unit = Load(Fn("", "op%0 : register<int>(r, \"rw\")", "asm(\"incl %0\" : \"+r\"(r) : : \"cc\");").c_str());
  ASSERT_NE(unit, nullptr);
  AsmCapture *capture = AsmInvocationCapture(AssertionListAppend(State({{"r", C(2)}}), nullptr), unit, &env_);
  AsmInvocation *inv = capture->invocations;
  Assertion *exit_state = AssertionDeepCopy(inv->entry);
  // 0 = 1 makes the state contradictory without touching its bindings or cells.
  Prop(exit_state, PROP_EQ, C(0), C(1));
  AsmExitCopyOut(&outcome_, inv, AssertionListAppend(exit_state, nullptr), &env_, nullptr);
  EXPECT_EQ(SuccessorCount(), 0);
  EXPECT_EQ(FalseTargets(), 1);
  // The same exit without the contradiction continues with the register value.
  AssertionListFree(outcome_.states);
  WitnessSetFree(outcome_.witnesses);
  // Both pointers were just freed; the second copy-out must start from an empty result, or the
  // counts would mix the two runs.
  outcome_ = {nullptr, nullptr};
  AsmExitCopyOut(&outcome_, inv, AssertionListAppend(AssertionDeepCopy(inv->entry), nullptr), &env_,
                 nullptr);
  EXPECT_EQ(SuccessorCount(), 1);
  EXPECT_EQ(FalseTargets(), 0);
  EXPECT_NE(Successors().find("store(r_p, 2, I32)"), std::string::npos) << Successors();
  // Freed last, since both exits were copied from this capture's invocation.
  AsmCaptureFree(capture);
}

// ---- The machine -------------------------------------------------------------------------

const char kCompareOps[] = "op%0 : register<int>(r, \"w\") op%1 : register<int>(x, \"r\") op%2 : register<int>(y, \"r\")";
// In AT&T order cmpl %2, %1 compares x with y, so jl is taken when x is below y. The template sets
// r to 2 on that path and to 1 on the fall-through.
const char kCompareJl[] =
    "asm(\"cmpl %2, %1\\n\\tjl 1f\\n\\tmovl $1, %0\\n\\tjmp 2f\\n1:\\tmovl $2, %0\\n2:\" : \"=r\"(r) : "
    "\"r\"(x), \"r\"(y) : \"cc\");";

// Nothing is known about a and b, so both paths survive. Each successor must carry the fact that
// leads to it, stated on the signed values and not on flags.
TEST_F(AsmMachineTest, CompareAndJumpSplitsOnSignedViews) {
  AsmUnit *unit = Load(Fn("", kCompareOps, kCompareJl).c_str());
  ASSERT_NE(unit, nullptr);
  Exec(unit, {State({{"x", L("a")}, {"y", L("b")}, {"r", C(0)}})});
  ASSERT_EQ(SuccessorCount(), 2) << Successors();
  std::string first = Text(outcome_.states->assertion);
  std::string second = Text(outcome_.states->next->assertion);
  // The fall-through path (movl $1) comes first: its list is visited earlier.
  EXPECT_NE(first.find("a >= b"), std::string::npos) << first;
  EXPECT_NE(first.find("store(r_p, 1, I32)"), std::string::npos) << first;
  EXPECT_NE(second.find("a < b"), std::string::npos) << second;
  EXPECT_NE(second.find("store(r_p, 2, I32)"), std::string::npos) << second;
}

// With constants the condition is decided at once, so one path is followed and no refuted one is
// recorded. For x = -5, y = 4 the result is 2 only if the compare is signed; as an unsigned word
// -5 would be the larger.
TEST_F(AsmMachineTest, ConstantCompareRoutesWithoutSplit) {
  struct Row {
    int64_t x, y;
    const char *want;
  } rows[] = {{1, 3, "store(r_p, 2, I32)"}, {3, 1, "store(r_p, 1, I32)"}, {-5, 4, "store(r_p, 2, I32)"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.want);
    TearDown();
    SetUp();
    AsmUnit *unit = Load(Fn("", kCompareOps, kCompareJl).c_str());
    ASSERT_NE(unit, nullptr);
    Exec(unit, {State({{"x", C(row.x)}, {"y", C(row.y)}, {"r", C(0)}})});
    ASSERT_EQ(SuccessorCount(), 1) << Successors();
    EXPECT_NE(Successors().find(row.want), std::string::npos) << Successors();
    EXPECT_EQ(FalseTargets(), 0);
  }
}

// a > b rules out the jump. The state is symbolic, so the branch is split first and the taken side
// then refuted, which leaves one successor and one False target.
TEST_F(AsmMachineTest, InfeasiblePathIsDroppedWithAWitness) {
  AsmUnit *unit = Load(Fn("", kCompareOps, kCompareJl).c_str());
  ASSERT_NE(unit, nullptr);
  Assertion *a = State({{"x", L("a")}, {"y", L("b")}, {"r", C(0)}});
  Prop(a, PROP_GT, L("a"), L("b"));
  Exec(unit, {a});
  ASSERT_EQ(SuccessorCount(), 1) << Successors();
  EXPECT_NE(Successors().find("store(r_p, 1, I32)"), std::string::npos) << Successors();
  EXPECT_EQ(FalseTargets(), 1);
  // The witness holds the refuted state without its register parts, so the
  // report and the proof files can show it as a C assertion.
  const SafetyCheckerWit *w = outcome_.witnesses->safety;
  // The checks below read through this pointer, so the test has to stop here if no witness was
  // recorded.
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->assertion->local_list == nullptr || LocalHasAsmBinding(w->assertion->local_list) == 0);
  EXPECT_EQ(Text(w->assertion).find("(reg_location"), std::string::npos) << Text(w->assertion);
  EXPECT_NE(Text(w->assertion).find("store(r_p, 0, I32)"), std::string::npos) << Text(w->assertion);
}

TEST_F(AsmMachineTest, TestOfAnUnsignedSignBitTakesTheJump) {
  // The processor sets SF for 0x80000000, so jl is taken and r becomes 1.
  const char *stmt =
      "asm(\"testl %1, %1\\n\\tjl 1f\\n\\tmovl $0, %0\\n\\tjmp 2f\\n1:\\tmovl $1, %0\\n2:\" : "
      "\"=r\"(r) : \"r\"(u) : \"cc\");";
  // The operand is unsigned, so its value 0x80000000 is positive as an integer while its top bit
  // still sets the sign flag.
  const char *ops = "op%0 : register<int>(r, \"w\") op%1 : register<unsigned>(u, \"r\")";
  for (bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic ? "symbolic" : "constant");
    TearDown();
    SetUp();
    AsmUnit *unit = Load(Fn("", ops, stmt).c_str());
    ASSERT_NE(unit, nullptr);
    Assertion *a = State({{"u", symbolic ? L("v") : C(0x80000000)}, {"r", C(0)}});
    // Here the value is known only through an equation, so the branch must be decided by proof and
    // not by folding a constant.
    if (symbolic) Prop(a, PROP_EQ, L("v"), C(0x80000000));
    Exec(unit, {a});
    ASSERT_EQ(SuccessorCount(), 1) << Successors();
    EXPECT_NE(Successors().find("store(r_p, 1, I32)"), std::string::npos) << Successors();
  }
}

struct MachineFatalRow {
  const char *name;
  const char *operands;
  const char *stmt;
  const char *message;
};

// Three stops. Flags are undefined at machine entry, so a jump needs an earlier instruction that
// sets them. A backward jump needs an assertion on its cycle. A write-only register has no value
// until the template writes it.
TEST_F(AsmMachineTest, MachineStops) {
  const MachineFatalRow rows[] = {
      {"JumpBeforeAnyFlagWrite", "op%0 : register<int>(r, \"rw\")",
       "asm(\"jl 1f\\n\\tincl %0\\n1:\" : \"+r\"(r) : : \"cc\");",
       "Asm conditional jump reads an undefined flag"},
      {"LoopWithoutInvariant", "op%0 : register<int>(r, \"rw\")",
       "asm(\"1:\\tdecl %0\\n\\tjne 1b\" : \"+r\"(r) : : \"cc\");",
       "Inline assembly instruction executor does not support a cyclic asm path without assertion "
       "coverage \\(requires a loop invariant\\) \\(inline asm execution profile\\)"},
      {"WriteOnlyRegisterReadFirst", "op%0 : register<int>(r, \"w\")",
       "asm(\"addl $1, %0\" : \"=r\"(r) : : \"cc\");",
       "Asm reads register op%0 before it has a value[^\n]*\n(.*\n)*.*Current asm assertion before read:"},
  };
  for (const MachineFatalRow &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    AsmUnit *unit = Load(Fn("", row.operands, row.stmt).c_str());
    ASSERT_NE(unit, nullptr);
    EXPECT_EXIT(
        {
          Exec(unit, {State({{"r", C(5)}})});
          exit(0);
        },
        testing::ExitedWithCode(1), row.message);
  }
}

// The two facts each exclude one branch, so each state gives one successor and one refuted path.
// The successors come in the order of the input states.
TEST_F(AsmMachineTest, EveryCStateGetsItsOwnInvocation) {
  AsmUnit *unit = Load(Fn("", kCompareOps, kCompareJl).c_str());
  ASSERT_NE(unit, nullptr);
  // Two C states, as after an if: x < y on one, x >= y on the other.
  Assertion *lt = State({{"x", L("a")}, {"y", L("b")}, {"r", C(0)}});
  Prop(lt, PROP_LT, L("a"), L("b"));
  Assertion *ge = State({{"x", L("a")}, {"y", L("b")}, {"r", C(0)}});
  Prop(ge, PROP_GE, L("a"), L("b"));
  Exec(unit, {lt, ge});
  ASSERT_EQ(SuccessorCount(), 2) << Successors();
  EXPECT_NE(Text(outcome_.states->assertion).find("store(r_p, 2, I32)"), std::string::npos);
  EXPECT_NE(Text(outcome_.states->next->assertion).find("store(r_p, 1, I32)"), std::string::npos);
  EXPECT_EQ(FalseTargets(), 2);
  // One evidence record per invocation, each with its one exit.
  ASSERT_NE(outcome_.witnesses->asm_evidence, nullptr);
  // The list check counts 2 for each record, so two invocations give 4.
  EXPECT_EQ(AsmEvidenceListCheck(outcome_.witnesses->asm_evidence), 4);
  const AsmInvocationEvidence *first = outcome_.witnesses->asm_evidence;
  ASSERT_NE(first->next, nullptr);
  EXPECT_NE(first->invocation_id, first->next->invocation_id);
  for (const AsmInvocationEvidence *e = first; e != nullptr; e = e->next) {
    ASSERT_NE(e->exits, nullptr);
    // Only the feasible path reaches the end of the template, so each record has a single exit.
    EXPECT_EQ(e->exits->next, nullptr);
    ASSERT_NE(e->exits->successors, nullptr);
  }
  // The pending-proof warning with one note per invocation.
  const Diagnostic *d = VerifyReportCurrent()->diagnostics;
  // Other diagnostics may stand before it, and some may have no message, so null is tested ahead
  // of the comparison.
  while (d != nullptr && (d->message == nullptr ||
                          strcmp(d->message, "Inline assembly symbolic execution; machine/boundary "
                                             "proof dependencies pending") != 0)) {
    d = d->next;
  }
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->severity, DIAG_WARNING);
  std::vector<std::string> notes;
  for (const StringListNode *n = d->notes->head; n != nullptr; n = n->next) notes.push_back(n->str != nullptr ? n->str : "");
  ASSERT_EQ(notes.size(), 2u);
  std::regex note("f_asm_u[0-9]+_call[0-9]+: 1 correlated exit\\(s\\), machine/boundary proof "
                  "dependencies pending\\.");
  for (const std::string &n : notes) EXPECT_TRUE(std::regex_match(n, note)) << n;
  // The notes differ only in their numbers, so equal texts would mean that two calls share one
  // name.
  EXPECT_NE(notes[0], notes[1]);
}

// Worked values: 3 + 4 = 7; -2147483648 - 1 wraps to 2147483647, printed as INT_MAX; 5 xor 5 = 0;
// 5 shifted left by 3 is 40. The "=&r" outputs are early-clobber because movl writes %0 before %2
// is read.
TEST_F(AsmMachineTest, StraightLineArithmeticReachesTheOutputs) {
  struct Row {
    const char *name;
    const char *operands;
    const char *stmt;
    int64_t x, y;
    const char *want;
  } rows[] = {
      {"AddSigned", "op%0 : register<int>(r, \"w\") op%1 : register<int>(x, \"r\") op%2 : register<int>(y, \"r\")",
       "asm(\"movl %1, %0\\n\\taddl %2, %0\" : \"=&r\"(r) : \"r\"(x), \"r\"(y) : \"cc\");", 3, 4,
       "store(r_p, 7, I32)"},
      {"SubWrapsSigned", "op%0 : register<int>(r, \"w\") op%1 : register<int>(x, \"r\") op%2 : register<int>(y, \"r\")",
       "asm(\"movl %1, %0\\n\\tsubl %2, %0\" : \"=&r\"(r) : \"r\"(x), \"r\"(y) : \"cc\");", -2147483648LL, 1,
       "store(r_p, INT_MAX, I32)"},
      {"XorSelf", "op%0 : register<int>(r, \"rw\")", "asm(\"xorl %0, %0\" : \"+r\"(r) : : \"cc\");", 0, 0,
       "store(r_p, 0, I32)"},
      {"ShiftLeft", "op%0 : register<int>(r, \"rw\")", "asm(\"shll $3, %0\" : \"+r\"(r) : : \"cc\");", 0, 0,
       "store(r_p, 40, I32)"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    AsmUnit *unit = Load(Fn("", row.operands, row.stmt).c_str());
    ASSERT_NE(unit, nullptr);
    // r starts at 5 for each row: the read-write rows compute from it, the write-only ones must
    // not let it show through.
    Exec(unit, {State({{"x", C(row.x)}, {"y", C(row.y)}, {"r", C(5)}})});
    ASSERT_EQ(SuccessorCount(), 1) << Successors();
    EXPECT_NE(Successors().find(row.want), std::string::npos) << Successors();
  }
}

// The destination is the C object itself: addl reads 4 from s, adds 3 and stores 7 there, without
// a register to copy out at the end.
TEST_F(AsmMachineTest, MemoryOperandsReadAndWriteTheCObject) {
  AsmUnit *unit = Load(Fn("", "op%0 : memory<int>(s, \"rw\") op%1 : register<int>(x, \"r\")",
                          "asm(\"addl %1, %0\" : \"+m\"(s) : \"r\"(x) : \"cc\");")
                           .c_str());
  ASSERT_NE(unit, nullptr);
  Exec(unit, {State({{"x", C(3)}, {"s", C(4)}, {"r", C(0)}})});
  ASSERT_EQ(SuccessorCount(), 1) << Successors();
  EXPECT_NE(Successors().find("store(s_p, 7, I32)"), std::string::npos) << Successors();
}

TEST_F(AsmMachineTest, TraceShowsPhasesPathsAndFlags) {
  AsmUnit *unit = Load(Fn("", kCompareOps, kCompareJl).c_str());
  ASSERT_NE(unit, nullptr);
  // A process-wide switch, so it is on only around the run and is turned off before any check can
  // leave the test.
  ExecInfoOutput = 1;
  testing::internal::CaptureStdout();
  Exec(unit, {State({{"x", L("a")}, {"y", L("b")}, {"r", C(0)}})});
  std::string out = testing::internal::GetCapturedStdout();
  ExecInfoOutput = 0;
  // The flags print as undefined until cmpl sets them. The pattern CF=[^u] needs some later value
  // that does not begin with the u of undefined. Exit 2 and successor 2 show that both paths were
  // printed.
  for (const char *want : {"Asm unit [0-9]+ invocation [0-9]+: captured C state",
                           "Asm unit [0-9]+ invocation [0-9]+: machine entry",
                           "Asm instruction 1: cmpl \\(before\\)", "Asm instruction 1: cmpl \\(after\\)",
                           "Asm instruction 2: jl \\(branch taken\\)", "Asm instruction 2: jl \\(fallthrough\\)",
                           "Asm instruction 4: jmp \\(jump taken\\)", "Path 1", "Flags: CF=undefined OF=undefined",
                           "Flags: CF=[^u]", "Asm unit [0-9]+ invocation [0-9]+: machine exit 2",
                           "Asm unit [0-9]+ invocation [0-9]+: C successor 2"}) {
    EXPECT_TRUE(std::regex_search(out, std::regex(want))) << want << "\n" << out;
  }
}

// ---- Annotation view ------------------------------------------------------------------------

const char kAnnotated[] =
    "int f(int x, int y, unsigned u) {\n  int r = 0; int s = 0;\n"
    "  /*@ Operands out : register<int>(r, \"w\") in : register<int>(x, \"r\") */\n"
    "  asm(\"movl %1, %0\\n\" /*@ Assert out == in */ \"\\taddl %1, %0\" : [out] \"=&r\"(r) : [in] "
    "\"r\"(x) : \"cc\");\n"
    "  return r;\n}\n";

// Binding with 1 moves a machine state into the view in which annotations name operands, and
// binding with 0 must undo that exactly. The machine continues from the restored state, so nothing
// may be lost on the way.
TEST_F(AsmMachineTest, AnnotationViewBindsOperandNamesAndComesBack) {
  AsmUnit *unit = Load(kAnnotated);
  ASSERT_NE(unit, nullptr);
  // The annotation view binds this variable, so the rest of the test depends on its existence.
  ASSERT_NE(unit->operands[0].assertion_var, nullptr);
  AsmCapture *capture =
      AsmInvocationCapture(AssertionListAppend(State({{"x", L("a")}, {"r", C(0)}}), nullptr), unit, &env_);
  AsmInvocation *inv = capture->invocations;
  Assertion *view = AssertionDeepCopy(inv->entry);
  AsmAssertionBind(view, inv, 1, &env_);
  // Operand names are plain locals at the register locations; no asm binding is left.
  EXPECT_EQ(LocalHasAsmBinding(view->local_list), 0);
  ExprVal *out = LocalFind(unit->operands[0].assertion_var->id, view->local_list);
  ExprVal *in = LocalFind(unit->operands[1].assertion_var->id, view->local_list);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(in, nullptr);
  // register_locations follows the operand order here, so the head belongs to out and the next
  // node to in.
  EXPECT_TRUE(ExprValEqual(out, inv->register_locations->head->value));
  EXPECT_TRUE(ExprValEqual(in, inv->register_locations->head->next->value));
  AsmAssertionBind(view, inv, 0, &env_);
  EXPECT_EQ(Text(view), Text(inv->entry));
  // Text drops the ids, so equal texts do not prove equal bindings; the local lists are compared
  // directly as well.
  EXPECT_EQ(LocalListEqual(view->local_list, inv->entry->local_list), 1);
  AssertionFree(view);
  AsmCaptureFree(capture);
}

// The annotation speaks only of the two registers. Inference has to add the C memory and locals it
// leaves out, or x and r would be lost after the assertion.
TEST_F(AsmMachineTest, FrameInferenceAddsTheCResources) {
  AsmUnit *unit = Load(kAnnotated);
  ASSERT_NE(unit, nullptr);
  AsmCapture *capture =
      AsmInvocationCapture(AssertionListAppend(State({{"x", L("a")}, {"r", C(0)}}), nullptr), unit, &env_);
  AsmInvocation *inv = capture->invocations;
  // The machine state after movl, in the annotation view.
  Assertion *machine = AssertionDeepCopy(inv->entry);
  // Does by hand what movl does: the out register takes in's value a, which makes the asserted out
  // == in true of this state.
  ReplaceDataAtValue(machine, ExprValDeepCopy(inv->register_locations->head->value), L("a"));
  AsmAssertionBind(machine, inv, 1, &env_);
  // The annotation: both registers, equal.
  Assertion *note = AssertionNew();
  // Gives the annotation one binding and one cell per operand, at the same locations the machine
  // state uses, so that the cells can be matched.
  for (int k = 0; k < 2; k++) {
    ExprVal *loc = ListAt(inv->register_locations, k);
    LocalInsert(unit->operands[k].assertion_var->id, loc, note->local_list);
    AssertionAddSep(note, SepNewDataAt(ExprValDeepCopy(loc), NimbratypeInt(0), L(k == 0 ? "p" : "q")));
    // p and q are existential, so matching may choose a for both; as free variables they would be
    // unrelated to a.
    AssertionDeclareExistVar(note, Lid(k == 0 ? "p" : "q"), &env_);
  }
  Prop(note, PROP_EQ, L("p"), L("q"));
  AssertionList *annotation = AssertionListAppend(note, nullptr);
  AssertionList *machine_list = AssertionListAppend(machine, nullptr);
  loadBuiltinStrategies(&env_);
  // The frame is added to the annotation's own assertion, which is why the text is read from there
  // and not from the machine state.
  AsmAnnotationFrameInfer(annotation, machine_list, inv, nullptr, &env_);
  std::string text = Text(annotation->assertion);
  // The C cells and locals join; the register cells are not doubled.
  EXPECT_NE(text.find("store(x_p, a, I32)"), std::string::npos) << text;
  EXPECT_NE(text.find("store(r_p, 0, I32)"), std::string::npos) << text;
  EXPECT_NE(text.find("Temp r r_p"), std::string::npos) << text;
  size_t first = text.find("store(reg_location_op0");
  ASSERT_NE(first, std::string::npos) << text;
  // Searching again from one past the first hit finds a second cell for the same register, which
  // would claim its memory twice.
  EXPECT_EQ(text.find("store(reg_location_op0", first + 1), std::string::npos) << text;
  AssertionListFree(annotation);
  AssertionListFree(machine_list);
  AsmCaptureFree(capture);
}

// The annotation's cell has no counterpart in the machine state, so the inference must stop with
// an error instead of leaving an assertion that owns memory from nowhere.
TEST_F(AsmMachineTest, FrameInferenceFailsWithoutTheResources) {
  AsmUnit *unit = Load(kAnnotated);
  ASSERT_NE(unit, nullptr);
  EXPECT_EXIT(MissingFrame(unit), testing::ExitedWithCode(1),
              "Cannot infer the C resource frame for an asm annotation");
}

}  // namespace
