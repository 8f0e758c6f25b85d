// The dispatcher's protocol on hand-built statements: pre states consumed
// or passed through, per-specification variants, the trace text, the kinds
// that need analysis or a semantic result, the annotation kinds not built
// yet, and the given check.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/PSExec.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/parse_tree.h"
#include "frontend/partial_stmt.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "tests/common/child_run.h"

namespace {

// Feeds PSExec hand-built statements and branch lists and checks what it returns, which record
// comes back as the post state and in which order the branches leave. PSExec takes over the pre
// state it is given, so the tests free only the post state. Statements that must stop the program
// run in a child process through RunFatalRows, where exit status and error text are compared.
// Branch builds the single assertions for these states and copies its names, so each assertion has
// strings of its own. The last tests call GivenOwnershipViolated and NameListJoin directly.
Assertion *Branch(const char *spec, const char *branch) {
  Assertion *a = AssertionNew();
  a->spec_name = spec != nullptr ? xstrdup(spec) : nullptr;
  a->branch_name = branch != nullptr ? xstrdup(branch) : nullptr;
  return a;
}

class PSExecProtocolTest : public testing::Test {
 protected:
  void SetUp() override {
    EnvInitBuiltin(&env);
    InstallLocalListCallbacks();
  }
  void TearDown() override { EnvFree(&env); }
  SymbolEnv env{};
};

TEST_F(PSExecProtocolTest, NoStateAndNoBranches) {
  PartialStmt *s = PartialStmtEmpty();
  WitnessSet *w = WitnessSetNew();
  SymState *post = reinterpret_cast<SymState *>(&env);  // must be overwritten
  // A null pre state gives 0 and a null post state, unlike a state with an empty branch list,
  // which gives 1.
  EXPECT_EQ(PSExec(nullptr, &post, s, &env, &w), 0);
  EXPECT_EQ(post, nullptr);
  // A state without branches passes through as the same record, with no
  // statement needed at all.
  SymState *empty = SymStateNewNormal(nullptr);
  EXPECT_EQ(PSExec(empty, &post, nullptr, &env, &w), 1);
  EXPECT_EQ(post, empty);
  // post and empty are one record, so it is freed once, through post.
  SymStateFree(post);
  // An empty statement reuses the pre record.
  SymState *one = SymStateNewNormal(AssertionListPrepend(Branch("default", nullptr), nullptr));
  EXPECT_EQ(PSExec(one, &post, s, &env, &w), 1);
  EXPECT_EQ(post, one);
  SymStateFree(post);
  PartialStmtFree(s);
  WitnessSetFree(w);
}

TEST_F(PSExecProtocolTest, VariantsRunPerSpecificationInOrder) {
  PartialStmt *s = PartialStmtEmpty();
  PartialStmt *va = PartialStmtEmpty();
  va->spec_name = xstrdup("a");
  PartialStmt *vb = PartialStmtEmpty();
  vb->spec_name = xstrdup("b");
  va->next = vb;
  s->spec_copies = va;
  AssertionList *list = nullptr;
  list = AssertionListAppend(Branch("a", "x"), list);
  list = AssertionListAppend(Branch("c", "y"), list);
  list = AssertionListAppend(Branch("b", "z"), list);
  list = AssertionListAppend(Branch("a", "w"), list);
  WitnessSet *w = WitnessSetNew();
  SymState *post = nullptr;
  // Variant a takes a:x and a:w in their list order, then variant b takes b:z. No variant is named
  // c, so c:y comes out last although it entered second. The pre state is consumed here, which
  // leaves only post to free.
  EXPECT_EQ(PSExec(SymStateNewNormal(list), &post, s, &env, &w), 1);
  ASSERT_NE(post, nullptr);
  std::vector<std::string> order;
  for (AssertionList *n = post->normal; n != nullptr; n = n->next) {
    order.push_back(std::string(n->assertion->spec_name) + ":" + n->assertion->branch_name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a:x", "a:w", "b:z", "c:y"}));
  SymStateFree(post);
  // The branch selector of the outer statement limits what the variants take.
  s->branch_selectors = StringListAppend(xstrdup("w"), StringListNew());
  list = nullptr;
  list = AssertionListAppend(Branch("a", "x"), list);
  list = AssertionListAppend(Branch("a", "w"), list);
  EXPECT_EQ(PSExec(SymStateNewNormal(list), &post, s, &env, &w), 1);
  order.clear();
  for (AssertionList *n = post->normal; n != nullptr; n = n->next) order.push_back(n->assertion->branch_name);
  EXPECT_EQ(order, (std::vector<std::string>{"w", "x"}));
  SymStateFree(post);
  PartialStmtFree(s);
  WitnessSetFree(w);
}

TEST(PSExecTextTest, StatementText) {
  struct Row {
    const char *name;
    std::string written;
    std::string want;
  };
  std::string words;
  for (int i = 0; i < 40; i++) words += "word ";  // 200 characters
  std::string cut;
  // "s = " is not part of the name: the words start after it.
  const Row rows[] = {
      {"Blanks", "a \t\r\n  b", "a b = \"v\" (string init);"},
      {"Backquote", "x`y", "x'y = \"v\" (string init);"},
      {"LongCut", words, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    PartialStmt *s = PartialStmtStringInit(xstrdup(r.written.c_str()), ParsedExprStringLiteral(xstrdup("v")));
    char *text = PSExecStmtText(s);
    std::string got = text;
    free(text);
    PartialStmtFree(s);
    if (r.want.empty()) {
      // This check comes first because size() - 3 would wrap around for a shorter text and make
      // substr throw.
      ASSERT_GE(got.size(), 3u);
      EXPECT_EQ(got.substr(got.size() - 3), "...");
      // Less the three dots, the bounds allow 115 to 120 characters of the 200 given, so the exact
      // place of the cut is left open.
      EXPECT_LE(got.size(), 123u);
      EXPECT_GE(got.size(), 118u);
      EXPECT_EQ(got.find("  "), std::string::npos);
      EXPECT_EQ(got.rfind("word", 0), 0u);
    } else {
      EXPECT_EQ(got, r.want);
    }
  }
}

// Each row builds a statement (and a pre state) in a child and runs it.
struct FatalRow {
  const char *name;
  std::function<PartialStmt *()> make;
  // Searched as plain text in the child's error output, so the parentheses in a message need no
  // escaping.
  const char *want;
};

// Each row gets a child of its own, because the expected end is an exit with status 1 from inside
// PSExec. Nothing is freed after the call for that reason.
void RunFatalRows(const std::vector<FatalRow> &rows) {
  for (const FatalRow &r : rows) {
    SCOPED_TRACE(r.name);
    ChildResult c = RunPlainInChild([&] {
      SymbolEnv env{};
      EnvInitBuiltin(&env);
      InstallLocalListCallbacks();
      EnvExecStateScopePush(&env);
      PartialStmt *s = r.make();
      // The state needs at least one branch: with an empty list PSExec would hand it back without
      // needing the statement.
      SymState *pre = SymStateNewNormal(AssertionListPrepend(Branch("default", nullptr), nullptr));
      WitnessSet *w = WitnessSetNew();
      SymState *post = nullptr;
      PSExec(pre, &post, s, &env, &w);
    });
    EXPECT_EQ(c.exitCode, 1) << c.err;
    EXPECT_NE(c.err.find(r.want), std::string::npos) << c.err;
  }
}

// Sets the analysis mark without running the analysis, so a row can get past the first check and
// reach the one for a missing result. An unmarked return stops with the message about semantic
// analysis, while a marked return of 1 stops with the one about its expression.
PartialStmt *Checked(PartialStmt *s) {
  s->checked = 1;
  return s;
}

// Simple statements without a semantic form give the same message with and without the mark. For
// declarations the message tells a null entry from an entry that was not resolved. The string
// initializer needs the mark to get as far as the lookup by name, where nosuch fails.
TEST(PSExecDeathTest, AnalysisAndSemanticResults) {
  RunFatalRows({
      {"Command", [] { return PartialStmtExpr(nullptr); }, "simple statement reached execution before semantic analysis."},
      {"CommandWithoutForm", [] { return Checked(PartialStmtExpr(nullptr)); },
       "simple statement reached execution before semantic analysis."},
      {"Return", [] { return PartialStmtReturn(nullptr, nullptr); }, "return reached execution before semantic analysis."},
      {"ReturnWithoutForm", [] { return Checked(PartialStmtReturn(ParsedExprIntLiteral(1, 0, 0, 0), nullptr)); },
       "return expression has no semantic result."},
      {"Declaration", [] { return PartialStmtLocalDecl(nullptr); }, "declaration reached execution before semantic analysis."},
      {"DeclarationWithoutEntry", [] { return Checked(PartialStmtLocalDecl(PartialDeclListCons(nullptr, nullptr))); },
       "declaration has no semantic result."},
      {"DeclarationUnresolved",
       [] { return Checked(PartialStmtLocalDecl(PartialDeclListCons(PartialDeclNew(nullptr, nullptr), nullptr))); },
       "local variable declaration was not resolved before execution"},
      {"Typedef", [] { return PartialStmtTypedef(nullptr); }, "typedef reached execution before semantic analysis."},
      {"TypedefWithoutAlias",
       [] { return Checked(PartialStmtTypedef(PartialDeclListCons(PartialDeclNew(nullptr, nullptr), nullptr))); },
       "typedef has no semantic result."},
      {"StringInit", [] { return PartialStmtStringInit(xstrdup("s"), nullptr); },
       "string initializer reached execution before semantic analysis."},
      {"StringInitUnknownVariable", [] { return Checked(PartialStmtStringInit(xstrdup("nosuch"), nullptr)); },
       "StringInit: variable nosuch not found"},
  });
}

// Expected internal checks end at the colon, so the number after it may change. Break, while and
// the breakpoint give the same message as the unknown kind, since PSExec does not execute them. A
// null statement is fatal here because the state has a branch, while NoStateAndNoBranches passes
// null with an empty list.
TEST(PSExecDeathTest, KindsOfTheTable) {
  RunFatalRows({
      {"UnboundAsm", [] { return PartialStmtAsm(nullptr); }, "Unbound inline assembly reached execution"},
      {"AsmCall",
       [] {
         PartialStmt *s = PartialStmtEmpty();
         s->kind = PS_ASM_CALL;
         return s;
       },
       "Unbound inline assembly reached execution"},
      {"InvariantBeforeAnalysis",
       [] { return PartialStmtInv(ParsedAssertItemNew(nullptr, nullptr, 1, nullptr, nullptr), nullptr); },
       "invariant reached execution before semantic analysis."},
      {"AssertBeforeAnalysis", [] { return PartialStmtAssert(nullptr, nullptr, nullptr); },
       "assertion reached execution before semantic analysis."},
      {"WhichImplies", [] { return PartialStmtWhichImplies(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
       "which-implies reached execution before semantic analysis."},
      {"DoStrategy", [] { return PartialStmtDoStrategy(xstrdup("s"), nullptr); }, "Fail to find lib for scope:s"},
      {"Given", [] { return PartialStmtGiven(nullptr, nullptr); }, "given reached execution before semantic analysis."},
      {"BranchName", [] { return PartialStmtBranchName(nullptr); }, "branch annotation reached execution before semantic analysis."},
      {"BranchClear", [] { return PartialStmtBranchClear(nullptr); }, "PropEntailHook is not installed"},
      {"BranchJoin", [] { return PartialStmtBranchJoin(nullptr, nullptr, nullptr, 0, nullptr); },
       "branch join reached execution before semantic analysis."},
      {"Destruct", [] { return PartialStmtDestruct(nullptr, nullptr); }, "branch destruct reached execution before semantic analysis."},
      {"Break", [] { return PartialStmtBreak(); }, "Internal check failed: 0 (SymExec/middle_end/SymExecutor:"},
      {"While", [] { return PartialStmtWhile(nullptr); }, "Internal check failed: 0 (SymExec/middle_end/SymExecutor:"},
      {"Breakpoint", [] { return PartialStmtPrintBreakpoint(); }, "Internal check failed: 0 (SymExec/middle_end/SymExecutor:"},
      {"UnknownKind",
       [] {
         PartialStmt *s = PartialStmtEmpty();
         s->kind = 34;
         return s;
       },
       "Internal check failed: 0 (SymExec/middle_end/SymExecutor:"},
      {"MissingStatement", [] { return static_cast<PartialStmt *>(nullptr); }, "missing partial statement"},
  });
}

// A pre state of the return kind is refused even though it holds no groups and the statement is
// empty, so having nothing to execute does not excuse the wrong kind.
TEST(PSExecDeathTest, ReturnStatePre) {
  ChildResult c = RunPlainInChild([] {
    SymbolEnv env{};
    EnvInitBuiltin(&env);
    SymState *pre = SymStateNewWithVal(nullptr);
    WitnessSet *w = WitnessSetNew();
    SymState *post = nullptr;
    PSExec(pre, &post, PartialStmtEmpty(), &env, &w);
  });
  EXPECT_EQ(c.exitCode, 1);
  EXPECT_NE(c.err.find("Internal check failed: pre_state->t == NORMAL (SymExec/middle_end/SymExecutor:"),
            std::string::npos)
      << c.err;
}

TEST_F(PSExecProtocolTest, GivenOwnership) {
  LogicVar *g = EnvNewLogicVar(LOGIC_FREE, "g", &env);
  LogicVar *other = EnvNewLogicVar(LOGIC_FREE, "h", &env);
  LogicVarTypeSet(g, nullptr, EnvPolyTypeZ(&env.tables));
  LogicVarTypeSet(other, nullptr, EnvPolyTypeZ(&env.tables));
  // Only g is in the list, so h may be mentioned undeclared without counting as a violation.
  IdList *ids = IdListCons(static_cast<uint32_t>(g->id), IdListNil());
  // Builds one branch stating that the variable equals 1, which counts as a mention; the
  // declaration is added only on request.
  auto state = [&](int32_t id, bool declared) {
    Assertion *a = Branch("default", nullptr);
    AssertionAddProp(a, PropNewCompare(PROP_EQ, ExprValNewVar(id), ExprValNewConst(1)));
    if (declared) AssertionDeclareGivenVar(a, id, &env);
    return AssertionListPrepend(a, nullptr);
  };
  struct Row {
    const char *name;
    AssertionList *states;
    int32_t want;
  } rows[] = {
      {"MentionedUndeclared", state(g->id, false), 1},
      {"MentionedDeclared", state(g->id, true), 0},
      {"NotMentioned", state(other->id, false), 0},
  };
  for (Row &r : rows) {
    SCOPED_TRACE(r.name);
    // A violation needs both: a listed variable appears in the branch and that branch has not
    // declared it. The call only borrows its arguments: ids serves all three rows, and each state
    // list is freed afterwards.
    EXPECT_EQ(GivenOwnershipViolated(r.states, ids, &env), r.want);
    AssertionListFree(r.states);
  }
  IdListFree(ids);
}

TEST(PSExecNamesTest, NameListJoin) {
  StringList *names = StringListAppend(xstrdup("b"), StringListAppend(xstrdup("a"), StringListNew()));
  char *text = NameListJoin(names);
  EXPECT_STREQ(text, "a b");
  free(text);
  // A null list still returns a string that the caller must free.
  text = NameListJoin(nullptr);
  EXPECT_STREQ(text, "");
  free(text);
  StringListFree(names);
}

}  // namespace
