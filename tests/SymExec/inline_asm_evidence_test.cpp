// Evidence records of asm invocations: canonical texts, copies, merging into
// witness sets, release, and the identity check against the unit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmEvidence.h"
#include "SymExec/SymExec/InlineAsmProgram.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "frontend/inline_asm.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"

namespace {

// Every section: an early-clobber output, a tied input, a pointer input, an
// immediate object address, a symbol reference, a register clobber, cc and
// memory.
const char kFull[] =
    "int g;\n"
    "int f(int a, int *q) {\n"
    "  int r = 0;\n"
    "  /*@ Operands out : register<int>(r, \"w\") in : register<int>(a, \"r\")\n"
    "      op%2 : register<int *>(q, \"r\") op%3 : immediate<int *>(&g, \"r\") */\n"
    "  asm volatile(\"movl %1, %0\\n\\taddl g(%%rip), %0\"\n"
    "      : [out] \"=&r\"(r) : [in] \"0\"(a), \"r\"(q), \"i\"(&g) : \"rcx\", \"cc\", \"memory\");\n"
    "  return r;\n"
    "}\n";

// No clobbers, no outputs (so volatile), one input.
const char kBare[] =
    "int f(unsigned a) {\n"
    "  /*@ Operands op%0 : register<unsigned>(a, \"r\") */\n"
    "  asm(\"cmpl $0, %0\" : : \"r\"(a));\n"
    "  return 0;\n"
    "}\n";

class AsmEvidenceTest : public testing::Test {
 protected:
  void SetUp() override {
    ParasArch = 64;
    ParasEndian = "little";
    ParasSyntaxOnly = 1;
    InstallLocalListCallbacks();
    char name[] = "/tmp/orvo-asm-evidence-XXXXXX.c";
    int fd = mkstemps(name, 2);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override {
    AsmProgramFree(program_);
    EnvFree(&env_);
    remove(path_.c_str());
    AssertionLocalListCallbacksReset();
  }

  // Checks the source and gives its one unit, with its parsed program.
  AsmUnit *Load(const char *source) {
    std::ofstream(path_) << source;
    SemanticCheckFile(path_.c_str(), &env_);
    AsmUnit *found = nullptr;
    for (uint32_t id = 1; id < env_.tables.next_id; id++) {
      int hit = 0;
      void *unit = HashMapFind(env_.tables.asm_units, IntToHashKey(static_cast<int32_t>(id)), &hit);
      if (hit) found = static_cast<AsmUnit *>(unit);
    }
    if (found != nullptr) program_ = AsmTemplateParse(found, &env_);
    return found;
  }

  // A record of one invocation with every value list filled, so that release
  // is exercised on all of them.
  AsmInvocationEvidence *Record(AsmUnit *unit, uint32_t invocation_id) {
    AsmInvocation inv{};
    inv.unit = unit;
    inv.id = invocation_id;
    inv.capture = CexprExecStateNew(AssertionNew(), ExprValListAppend(ExprValNewConst(7), ExprValListNew()),
                                    nullptr, BinderGroup{}, nullptr);
    inv.captured = AssertionNew();
    inv.entry = AssertionNew();
    inv.inputs = ExprValListAppend(ExprValNewConst(1), ExprValListNew());
    inv.output_addresses = ExprValListAppend(ExprValNewConst(2), ExprValListNew());
    inv.register_locations = ExprValListAppend(ExprValNewConst(3), ExprValListNew());
    inv.member_local_ids = static_cast<int32_t *>(xmalloc((unit->operand_count + 1) * sizeof(int32_t)));
    for (uint32_t i = 0; i <= unit->operand_count; i++) inv.member_local_ids[i] = 100 + static_cast<int32_t>(i);
    AsmInvocationEvidence *record = AsmInvocationEvidenceNew(&inv, program_);
    // The record keeps copies only.
    CexprExecStateFree(inv.capture);
    AssertionFree(inv.captured);
    AssertionFree(inv.entry);
    ExprValListFree(inv.inputs);
    ExprValListFree(inv.output_addresses);
    ExprValListFree(inv.register_locations);
    free(inv.member_local_ids);
    return record;
  }

  SymbolEnv env_{};
  AsmProgram *program_ = nullptr;
  std::string path_;
};

// The whole of standard error: the fatal line at the current location.
const char kMismatch[] =
    "^[^\n]*fatal error: [^\n]*Inline assembly invocation evidence identity mismatch[^\n]*9:3\n$";

std::string Canonical(AsmUnit *unit) {
  char *text = AsmEvidenceCanonicalText(unit);
  std::string out = text;
  free(text);
  return out;
}

void Replace(char **slot, const char *text) {
  free(*slot);
  *slot = xstrdup(text);
}

// The canonical text of a unit without clobbers starts with zero mask, cc and
// memory flags, then the volatile flag; one with every section shows each.
TEST_F(AsmEvidenceTest, CanonicalTextGoldens) {
  struct Row {
    const char *source;
    std::function<std::string(AsmUnit *)> golden;
  };
  const Row rows[] = {
      {kBare,
       [](AsmUnit *) { return std::string("clobbers:0:0:0:volatile:1;0:0:0:1:0:0:0:7:op%0:r;symbol:0:0;g0:0:0:1:op%0;"); }},
      {kFull,
       [](AsmUnit *u) {
         std::string g = std::to_string(u->symbols != nullptr ? u->symbols->object_id : 0);
         std::string imm = std::to_string(u->operands[3].object_id);
         return "clobbers:4:1:1:volatile:0;"
                "0:0:0:2:1:1:0:6:out:=&r;symbol:0:0;"
                "1:0:0:1:0:0:1:6:in:0;symbol:0:0;"
                "2:1:0:1:0:0:0:15:op%2:r;symbol:0:0;"
                "3:2:2:1:0:0:0:15:op%3:i;symbol:" + imm + ":0;"
                "object:" + g + ":0:18:1;"
                "g0:0:0:3:out;g1:2:0:1:op%2;g2:3:2:1:op%3;";
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.source);
    AsmProgramFree(program_);
    program_ = nullptr;
    EnvFree(&env_);
    env_ = SymbolEnv{};
    AsmUnit *unit = Load(row.source);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Canonical(unit), row.golden(unit));
  }
}

// A record made from a unit matches it, copies the unit's identity and the
// invocation's values, and starts with no exits or cutpoints.
TEST_F(AsmEvidenceTest, RecordMatchesItsOwnUnit) {
  AsmUnit *unit = Load(kFull);
  ASSERT_NE(unit, nullptr);
  AsmInvocationEvidence *r = Record(unit, 42);
  EXPECT_EQ(r->unit, unit);
  EXPECT_EQ(r->unit_id, unit->id);
  EXPECT_EQ(r->function_id, unit->function_id);
  EXPECT_EQ(r->invocation_id, 42u);
  EXPECT_EQ(r->operand_count, 4u);
  EXPECT_EQ(r->group_count, 3u);
  EXPECT_EQ(r->pointer_width, 64u);
  EXPECT_EQ(r->type_count, 7u);
  EXPECT_STREQ(r->machine_profile, "x86_64-att-v1");
  EXPECT_STREQ(r->boundary_profile, "asm-boundary-v1");
  EXPECT_STREQ(r->schema, "asm-data-v3-cutpoints");
  EXPECT_EQ(r->canonical_text, Canonical(unit));
  char *statement = ParsedAsmStmtToString(unit->stmt);
  EXPECT_STREQ(r->statement_text, statement);
  free(statement);
  ASSERT_NE(r->program, nullptr);
  EXPECT_NE(r->program, program_);
  ASSERT_NE(r->entry, nullptr);
  EXPECT_EQ(ExprValListLength(r->entry->stack), 1);
  EXPECT_EQ(ExprValListLength(r->inputs), 1);
  EXPECT_EQ(r->member_local_ids[3], 103);
  EXPECT_EQ(r->exits, nullptr);
  EXPECT_EQ(r->cutpoints, nullptr);
  EXPECT_EQ(AsmEvidenceMatches(r), 1);
  EXPECT_EQ(AsmEvidenceListCheck(r), 2);
  AsmEvidenceListFree(r);
}

// Exits keep their order; the exit is taken over and the successors copied.
TEST_F(AsmEvidenceTest, ExitsAreRecordedInOrder) {
  AsmUnit *unit = Load(kBare);
  ASSERT_NE(unit, nullptr);
  AsmInvocationEvidence *r = Record(unit, 1);
  Assertion *first = AssertionNew();
  Assertion *second = AssertionNew();
  AssertionList *successors = AssertionListAppend(AssertionNew(), AssertionListEmpty());
  AsmEvidenceRecordExit(r, first, successors);
  AsmEvidenceRecordExit(r, second, nullptr);
  AssertionListFree(successors);
  ASSERT_NE(r->exits, nullptr);
  EXPECT_EQ(r->exits->exit, first);
  ASSERT_NE(r->exits->next, nullptr);
  EXPECT_EQ(r->exits->next->exit, second);
  EXPECT_EQ(r->exits->next->next, nullptr);
  // A cutpoint with its lists and states goes with the record too.
  AsmCutpoint *cut = static_cast<AsmCutpoint *>(xmalloc(sizeof(AsmCutpoint)));
  *cut = AsmCutpoint{1, AssertionListAppend(AssertionNew(), AssertionListEmpty()),
                     AssertionListEmpty(),
                     CexprExecStateNew(AssertionNew(), nullptr, nullptr, BinderGroup{}, nullptr),
                     nullptr};
  r->cutpoints = cut;
  AsmEvidenceListFree(r);  // LeakSanitizer watches
}

// Two invocations of one unit: same canonical texts, different ids, a list
// check of 4; merged witness sets keep both and release them.
TEST_F(AsmEvidenceTest, TwoInvocationsCheckFour) {
  AsmUnit *unit = Load(kFull);
  ASSERT_NE(unit, nullptr);
  AsmInvocationEvidence *a = Record(unit, 5);
  AsmInvocationEvidence *b = Record(unit, 6);
  EXPECT_STREQ(a->canonical_text, b->canonical_text);
  EXPECT_STREQ(a->statement_text, b->statement_text);
  EXPECT_NE(a->invocation_id, b->invocation_id);
  WitnessSet *left = WitnessSetNew();
  WitnessSet *right = WitnessSetNew();
  left->asm_evidence = a;
  right->asm_evidence = b;
  WitnessSet *merged = WitnessSetMerge(left, right);
  ASSERT_EQ(merged, left);
  EXPECT_EQ(merged->asm_evidence, a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(AsmEvidenceListCheck(merged->asm_evidence), 4);
  EXPECT_EQ(WitnessSetAsmObligationCount(merged), 4);
  EXPECT_EQ(WitnessSetAsmObligationCount(nullptr), 0);
  EXPECT_EQ(AsmEvidenceListCheck(nullptr), 0);
  WitnessSetFree(merged);
}

// Append links the second list after the first, keeps either side when the
// other is empty, and never links a list to itself or to one of its records.
TEST_F(AsmEvidenceTest, AppendRefusesSelfLinks) {
  AsmUnit *unit = Load(kBare);
  ASSERT_NE(unit, nullptr);
  AsmInvocationEvidence *a = Record(unit, 1);
  AsmInvocationEvidence *b = Record(unit, 2);
  AsmInvocationEvidence *c = Record(unit, 3);
  EXPECT_EQ(AsmEvidenceListAppend(nullptr, nullptr), nullptr);
  EXPECT_EQ(AsmEvidenceListAppend(a, nullptr), a);
  EXPECT_EQ(AsmEvidenceListAppend(nullptr, a), a);
  EXPECT_EQ(AsmEvidenceListAppend(a, a), a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(AsmEvidenceListAppend(a, b), a);
  EXPECT_EQ(AsmEvidenceListAppend(a, b), a);  // b is already in a
  EXPECT_EQ(AsmEvidenceListAppend(a, a), a);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(AsmEvidenceListAppend(a, c), a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(AsmEvidenceListCheck(a), 6);
  WitnessSet *set = WitnessSetNew();
  set->asm_evidence = a;
  EXPECT_EQ(WitnessSetMerge(set, set), set);  // a set merged with itself stays whole
  EXPECT_EQ(AsmEvidenceListCheck(set->asm_evidence), 6);
  WitnessSetFree(set);
}

// Changing the unit after the record was made: one clobber, one constraint,
// one Operands name, the template text, or an identity field. Each record no
// longer matches, and the list check stops with the identity message.
TEST_F(AsmEvidenceTest, ChangedUnitStopsTheCheck) {
  struct Row {
    const char *what;
    std::function<void(AsmUnit *)> change;
  };
  const Row rows[] = {
      {"clobber register", [](AsmUnit *u) { u->clobber_mask ^= 1u; }},
      {"clobber cc", [](AsmUnit *u) { u->clobber_cc = 0; }},
      {"clobber memory", [](AsmUnit *u) { u->clobber_memory = 0; }},
      {"constraint", [](AsmUnit *u) { Replace(&u->operands[2].gnu->constraint, "g"); }},
      {"operands name", [](AsmUnit *u) { Replace(&u->operands[1].annotation->name, "inn"); }},
      {"template text", [](AsmUnit *u) { Replace(&u->stmt->template_->text, "movl %1, %0"); }},
      {"unit id", [](AsmUnit *u) { u->id += 1; }},
      {"function id", [](AsmUnit *u) { u->function_id += 1; }},
      {"pointer width", [](AsmUnit *u) { u->pointer_width = 32; }},
      {"machine profile", [](AsmUnit *u) { u->machine_profile = "x86_64-att-v2"; }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    AsmProgramFree(program_);
    program_ = nullptr;
    EnvFree(&env_);
    env_ = SymbolEnv{};
    AsmUnit *unit = Load(kFull);
    ASSERT_NE(unit, nullptr);
    AsmInvocationEvidence *good = Record(unit, 1);
    AsmInvocationEvidence *bad = Record(unit, 2);
    ASSERT_EQ(AsmEvidenceMatches(bad), 1);
    AsmUnit saved = *unit;
    row.change(unit);
    EXPECT_EQ(AsmEvidenceMatches(bad), 0);
    AsmInvocationEvidence *list = AsmEvidenceListAppend(good, bad);
    EXPECT_EXIT(
        {
          SetCurrentLocation("f.c", 9, 3);
          AsmEvidenceListCheck(list);
        },
        testing::ExitedWithCode(1), kMismatch);
    WitnessSet *set = WitnessSetNew();
    set->asm_evidence = list;
    EXPECT_EXIT(
        {
          SetCurrentLocation("f.c", 9, 3);
          WitnessSetAsmObligationCount(set);
        },
        testing::ExitedWithCode(1), kMismatch);
    WitnessSetFree(set);
    // Plain fields go back so the environment is released as it was built.
    unit->id = saved.id;
    unit->machine_profile = saved.machine_profile;
  }
}

// A record without its unit never matches.
TEST_F(AsmEvidenceTest, RecordWithoutUnitNeverMatches) {
  AsmUnit *unit = Load(kBare);
  ASSERT_NE(unit, nullptr);
  AsmInvocationEvidence *r = Record(unit, 1);
  r->unit = nullptr;
  EXPECT_EQ(AsmEvidenceMatches(r), 0);
  EXPECT_EXIT(
      {
        SetCurrentLocation("f.c", 9, 3);
        AsmEvidenceListCheck(r);
      },
      testing::ExitedWithCode(1), kMismatch);
  AsmEvidenceListFree(r);
}

}  // namespace
