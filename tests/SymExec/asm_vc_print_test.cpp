// The inline-asm proof condition on hand-built evidence: paths no C program
// reaches (a jump on undefined flags, a loop without an invariant that
// outruns the replay budget) must write "“ False ”", and the writer answers 0
// without a stream. The conditions of real programs are compared with
// goldens in asm_vc_tool_test.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "SymExec/AsmVcBackend.h"
#include "SymExec/CoqPrint/CoqWitnessPrinter.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/AsmVcPrint.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmAlu.h"
#include "SymExec/SymExec/InlineAsmAssertion.h"
#include "SymExec/SymExec/InlineAsmEvidence.h"
#include "SymExec/SymExec/InlineAsmProgram.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "common/hashmap.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/pipeline.h"
#include "tests/common/process_state.h"

namespace {

constexpr uint32_t kZ = 1;

class AsmVcPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ParasArch = 64;
    ParasEndian = "little";
    ParasSyntaxOnly = 1;
    InstallLocalListCallbacks();
    char name[] = "/tmp/orvo-asm-vc-XXXXXX.c";
    int fd = mkstemps(name, 2);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override {
    AsmEvidenceListFree(evidence_);
    AsmProgramFree(program_);
    AsmCaptureFree(capture_);
    EnvFree(&env_);
    env_ = SymbolEnv{};
    remove(path_.c_str());
    AssertionLocalListCallbacksReset();
    ResetProcessState();
  }

  // Checks the source and makes the evidence of its last asm statement run
  // in the state r = 0 (r = a with r_symbolic), x = a (a a logic variable);
  // nothing of the machine runs, so exits and cutpoints are empty.
  void Evidence(const char *source, bool r_symbolic = false) {
    std::ofstream(path_) << source;
    SemanticCheckFile(path_.c_str(), &env_);
    AsmUnit *unit = nullptr;
    for (uint32_t id = 1; id < env_.tables.next_id; id++) {
      int hit = 0;
      void *found = HashMapFind(env_.tables.asm_units, IntToHashKey(static_cast<int32_t>(id)), &hit);
      if (hit) unit = static_cast<AsmUnit *>(found);
    }
    ASSERT_NE(unit, nullptr);
    LogicVar *a = EnvNewLogicVar(LOGIC_FREE, "a", &env_);
    LogicVarTypeSetMono(a, CoreTypeNewFreeRef(kZ));
    Assertion *state = AssertionNew();
    BinderGroupAddTerm(&state->context_binders, a->id, "a", CoreTypeNewFreeRef(kZ));
    AddCell(state, "x", ExprValNewVar(a->id));
    AddCell(state, "r", r_symbolic ? ExprValNewVar(a->id) : ExprValNewConst(0));
    AssertionAddProp(state, PropNewCompare(PROP_LE, ExprValNewConst(0), ExprValNewVar(a->id)));
    capture_ = AsmInvocationCapture(AssertionListAppend(state, nullptr), unit, &env_);
    program_ = AsmTemplateParse(unit, &env_);
    evidence_ = AsmInvocationEvidenceNew(capture_->invocations, program_);
  }

  // The C variable bound to its address, with its cell.
  void AddCell(Assertion *state, const char *name, ExprVal *value) {
    ProgVar *last = nullptr;
    for (uint32_t id = 1; id < env_.tables.next_id; id++) {
      ProgVar *v = EnvFindProgVarById(static_cast<int32_t>(id), &env_);
      if (v != nullptr && v->name != nullptr && strcmp(v->name, name) == 0 && v->addr_id != 0) {
        last = v;
      }
    }
    ASSERT_NE(last, nullptr) << name;
    ExprVal *address = ExprValNewVar(last->addr_id);
    LocalInsert(last->id, address, state->local_list);
    AssertionAddSep(state, SepNewDataAt(address, TransType(last->ctype), value));
  }

  // One successor: the captured state with r = 7.
  void RecordExit() {
    Assertion *successor = AssertionDeepCopy(evidence_->captured);
    AssertionAddProp(successor, PropNewCompare(PROP_EQ, ExprValNewConst(7), ExprValNewConst(7)));
    AssertionList *successors = AssertionListAppend(successor, nullptr);
    AsmEvidenceRecordExit(evidence_, AssertionDeepCopy(evidence_->captured), successors);
    AssertionListFree(successors);
  }

  std::string Print(const AsmVcBackend *backend, int32_t *written) {
    char *data = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&data, &size);
    *written = AsmVcPrint(evidence_, &env_, out, "f_block", backend);
    fclose(out);
    std::string text(data, size);
    free(data);
    return text;
  }

  static int Count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }

  // Parentheses balance outside Coq comments.
  static bool Balanced(const std::string &text) {
    int depth = 0;
    for (size_t i = 0; i < text.size(); i++) {
      if (text.compare(i, 2, "(*") == 0) {
        size_t end = text.find("*)", i + 2);
        if (end == std::string::npos) return false;
        i = end + 1;
        continue;
      }
      if (text[i] == '(') depth++;
      if (text[i] == ')' && --depth < 0) return false;
    }
    return depth == 0;
  }

  SymbolEnv env_{};
  std::string path_;
  AsmCapture *capture_ = nullptr;
  AsmProgram *program_ = nullptr;
  AsmInvocationEvidence *evidence_ = nullptr;
};

const char kJumpFirst[] =
    "int f(int x) {\n  int r = 0;\n"
    "  /*@ Operands op%0 : register<int>(r, \"w\") op%1 : register<int>(x, \"r\") */\n"
    "  asm(\"jl 1f\\n\\tmovl %1, %0\\n1:\\tmovl $7, %0\" : \"=r\"(r) : \"r\"(x) : \"cc\");\n"
    "  return r;\n}\n";

const char kLoop[] =
    "int f(int x) {\n  int r = 0;\n"
    "  /*@ Operands op%0 : register<int>(r, \"rw\") op%1 : register<int>(x, \"r\") */\n"
    "  asm(\"1:\\tdecl %0\\n\\tjne 1b\" : \"+r\"(r) : \"r\"(x) : \"cc\");\n"
    "  return r;\n}\n";

const char kStraight[] =
    "int f(int x) {\n  int r = 0;\n"
    "  /*@ Operands op%0 : register<int>(r, \"w\") op%1 : register<int>(x, \"r\") */\n"
    "  asm(\"movl %1, %0\\n\\taddl $1, %0\" : \"=r\"(r) : \"r\"(x) : \"cc\");\n"
    "  return r;\n}\n";

// The first instruction reads flags nothing has set: the whole condition is
// False, and neither the moves nor the successor are written.
TEST_F(AsmVcPrintTest, JumpOnUndefinedFlagsIsFalse) {
  Evidence(kJumpFirst);
  RecordExit();
  int32_t written = 0;
  std::string text = Print(&CoqPrinterCallbacks, &written);
  EXPECT_EQ(written, 1);
  EXPECT_NE(text.find("\nDefinition f_block : Prop :=\n"), std::string::npos) << text;
  EXPECT_NE(text.find("|-- ((* i1 jl *) “ False ”).\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("movl"), std::string::npos) << text;
  EXPECT_EQ(text.find("(7 = 7)"), std::string::npos) << text;
  EXPECT_TRUE(Balanced(text)) << text;
}

// A loop without an invariant: the taken path of jne runs again until the
// budget (instructions + 1 steps) is spent and ends in False; the
// fall-through path reaches the successor.
TEST_F(AsmVcPrintTest, LoopOutrunningTheBudgetIsFalse) {
  Evidence(kLoop, true);
  RecordExit();
  int32_t written = 0;
  std::string text = Print(&CoqPrinterCallbacks, &written);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(Count(text, "“ False ”"), 1) << text;
  EXPECT_EQ(Count(text, "(* i2 decl *)"), 2) << text;
  EXPECT_EQ(Count(text, "(* i3 jne *)"), 1) << text;
  EXPECT_NE(text.find(" = 0 ” || ((* i2 decl *) “ False ”)) && (“ "), std::string::npos) << text;
  EXPECT_EQ(Count(text, "(7 = 7)"), 1) << text;
  EXPECT_TRUE(Balanced(text)) << text;
}

// The same condition in both back ends: only the keywords and comments
// differ; a missing stream writes nothing and answers 0.
TEST_F(AsmVcPrintTest, BackEndKeywordsAndNullStream) {
  Evidence(kStraight);
  RecordExit();
  int32_t written = 0;
  std::string coq = Print(&CoqPrinterCallbacks, &written);
  EXPECT_EQ(written, 1);
  AsmVcBackend lean_keywords = CoqPrinterCallbacks;
  lean_keywords.lean = 1;
  std::string lean = Print(&lean_keywords, &written);
  EXPECT_EQ(written, 1);
  struct Row {
    const char *coq;
    const char *lean;
  };
  for (const Row &row : {Row{"\nDefinition f_block : Prop :=\n", "\nnoncomputable def f_block : Prop :=\n"},
                         Row{"(* i1 movl *) (* i2 addl *) ", "/- i1 movl -/ /- i2 addl -/ "},
                         Row{")))).\n", "))))\n"}}) {
    SCOPED_TRACE(row.coq);
    EXPECT_NE(coq.find(row.coq), std::string::npos) << coq;
    EXPECT_NE(lean.find(row.lean), std::string::npos) << lean;
  }
  // The register output is given up and taken back with its new value.
  EXPECT_NE(coq.find("# Int |->_) ** ("), std::string::npos) << coq;
  EXPECT_NE(coq.find(" -* ("), std::string::npos) << coq;
  EXPECT_EQ(AsmVcPrint(evidence_, &env_, nullptr, "f_block", &CoqPrinterCallbacks), 0);
}

// Without exits the successors' disjunction is empty: False.
TEST_F(AsmVcPrintTest, NoSuccessorIsFalse) {
  Evidence(kStraight);
  int32_t written = 0;
  std::string text = Print(&CoqPrinterCallbacks, &written);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(Count(text, "“ False ”"), 1) << text;
  EXPECT_NE(text.find(" -* (“ False ”))).\n"), std::string::npos) << text;
}

const char kInv[] =
    "int f(int x) {\n  int r = 0;\n"
    "  /*@ Operands v : register<int>(r, \"rw\") op%1 : register<int>(x, \"r\") */\n"
    "  asm(\"1:\" /*@ Inv 0 <= v */ \"decl %[v]\\n\\tjne 1b\" : [v] \"+r\"(r) : \"r\"(x) : \"cc\");\n"
    "  return r;\n}\n";

// One Inv with one recorded machine state (hand-built, as the machine keeps
// it: the register cell of v holds an existential w with 0 <= w): the entry
// segment ends at the invariant, the cut segment starts after it from w and
// loops back to it, and the condition is their conjunction.
TEST_F(AsmVcPrintTest, InvariantGivesEntryAndCutSegments) {
  Evidence(kInv, true);
  RecordExit();
  uint32_t index = 0;
  for (const AsmInstr *i = evidence_->program->head; i != nullptr; i = i->next) {
    if (i->kind == ASM_ANNOTATION) index = i->index;
  }
  ASSERT_EQ(index, 2u);
  LogicVar *w = EnvNewLogicVar(LOGIC_FREE, "w", &env_);
  LogicVarTypeSetMono(w, CoreTypeNewFreeRef(kZ));
  Assertion *inv = AssertionDeepCopy(evidence_->captured);
  AssertionDeclareExistVar(inv, w->id, &env_);
  AssertionAddSep(inv, SepNewDataAt(ExprValDeepCopy(evidence_->register_locations->head->value),
                                    NimbratypeInt(0), ExprValNewVar(w->id)));
  AssertionAddProp(inv, PropNewCompare(PROP_LE, ExprValNewConst(0), ExprValNewVar(w->id)));
  auto *cut = static_cast<AsmCutpoint *>(calloc(1, sizeof(AsmCutpoint)));
  cut->annotation = index;
  cut->cases = AssertionListAppend(AssertionDeepCopy(inv), nullptr);
  ExprValList *stack = ExprValListNew();
  for (int k = 0; k < 8; k++) stack = ExprValListAppend(nullptr, stack);
  BinderGroup none;
  BinderGroupInit(&none);
  cut->states = CexprExecStateNew(inv, stack, nullptr, none, nullptr);
  evidence_->cutpoints = cut;
  int32_t written = 0;
  std::string text = Print(&CoqPrinterCallbacks, &written);
  EXPECT_EQ(written, 1);
  for (const char *want : {
           "\nDefinition f_block_entry : Prop :=\n",
           "\nDefinition f_block_cut2_1 : Prop :=\n",
           "\nDefinition f_block : Prop := f_block_entry /\\ f_block_cut2_1.\n",
           // The entry reaches the invariant at once: register a, the
           // case's existential renamed.
           "|-- (  (EX (w_2: Z) ,\n  “ (0 <= a) ”\n  &&  “ (0 <= w_2) ”\n  &&  “ (a = w_2) ”",
           // The cut segment starts from w, after the invariant.
           "forall (a: Z) (w: Z)  (PreH1 : (0 <= a)) (PreH2 : (0 <= w)),",
           "|-- ((* i3 decl *) (* i4 jne *) ((“ ",
           // Back at the invariant, the new register value names the start's w.
           "“ ((signed_last_nbits ((w - 1 )) (32)) = w_2) ”",
       }) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
  EXPECT_EQ(text.find("reg_location"), std::string::npos) << text;
  EXPECT_TRUE(Balanced(text)) << text;
}

// The replay state: copies are deep and independent; free takes null.
TEST_F(AsmVcPrintTest, StateCopyIsDeep) {
  AsmVcState *state = AsmVcStateNew(2);
  state->registers[1] = ExprValNewConst(5);
  state->flags.flag[ASM_FLAG_ZF] = ExprValNewConst(1);
  AsmVcState *copy = AsmVcStateCopy(state);
  AsmVcStateFree(state);
  ASSERT_NE(copy->registers[1], nullptr);
  EXPECT_EQ(copy->registers[1]->const_value, 5u);
  EXPECT_EQ(copy->registers[0], nullptr);
  ASSERT_NE(copy->flags.flag[ASM_FLAG_ZF], nullptr);
  EXPECT_EQ(copy->flags.flag[ASM_FLAG_CF], nullptr);
  AsmVcStateFree(copy);
  AsmVcStateFree(nullptr);
}

}  // namespace
