// The goal index behind the rule search: solving with it must give exactly
// what the search that scans every atom list gives, though it follows the
// goal from one application to the next and skips the tries it remembers as
// failing. Generated goals (cells at offsets of a few bases, duplicates,
// undefined cells, whole and partial arrays, existentials, facts, predicates
// of a rule text of the test's own, whose rules erase what others check the
// absence of and add facts others infer from) are solved by both searches
// with the shipped rules and that text, each on its own copy of the goal, and
// the outputs (trace, residue, instantiations, added binders) must be
// byte-identical once the ids each solve made for itself are renamed in order
// of appearance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/func_spec.h"
#include "assertions/format_dispatch.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/settings.h"
#include "common/trace.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"
#include "strategy/strategy_solver.h"
#include "tests/assertions/owned.h"
#include "tests/common/process_state.h"
#include "tests/strategy/tool_strategy_unify.h"

namespace {

// Rules whose groups the index keys on predicate arguments, comparison
// operands and pointer offsets under bindings made by earlier groups.
const char *const kRules =
    "id : 1\n"
    "priority : diff(0)\n"
    "left : Seg(?p : Z, ?n : Z) at 0\n"
    "right : Seg(p, n) at 1\n"
    "action : left_erase(0);\n"
    "         right_erase(1);\n"
    "\n"
    "id : 2\n"
    "priority : diff(1)\n"
    "left : Tag(?x : Z) at 0\n"
    "right : (x == ?y : Z) at 1\n"
    "action : right_erase(1);\n"
    "         left_add(x == y);\n"
    "\n"
    "id : 3\n"
    "priority : diff(1)\n"
    "left : data_at(pointer_offset(?p : Z, ?i : Z, I32), I32, ?v : Z) at 0\n"
    "right : data_at(pointer_offset(p, i, I32), I32, ?w : Z) at 1\n"
    "action : left_erase(0);\n"
    "         right_erase(1);\n"
    "         right_add(v == w);\n"
    "\n"
    "id : 4\n"
    "priority : diff(2)\n"
    "left : Seg(?p : Z, ?n : Z) at 0\n"
    "       data_at(pointer_offset(p, ?i : Z, I32), I32, ?v : Z) at 1\n"
    "right : Seg(p, ?m : Z) at 2\n"
    "action : left_erase(1);\n"
    "         right_erase(2);\n"
    "         right_add(n == m);\n"
    "\n"
    "id : 5\n"
    "priority : diff(0)\n"
    "left : Tag(?x : Z) at 0\n"
    "check : absense(Done(x));\n"
    "action : left_add(Done(x));\n"
    "\n"
    "id : 6\n"
    "priority : diff(1)\n"
    "left : Done(?x : Z) at 0\n"
    "       Kill(x) at 1\n"
    "action : left_erase(0);\n"
    "         left_erase(1);\n"
    "\n"
    "id : 7\n"
    "priority : diff(0)\n"
    "left : Kill(?x : Z) at 0\n"
    "check : infer(x > 0);\n"
    "action : left_erase(0);\n"
    "\n"
    "id : 8\n"
    "priority : diff(2)\n"
    "left : Pos(?x : Z) at 0\n"
    "action : left_erase(0);\n"
    "         left_add(x > 0);\n";

const char *const kHeader =
    "/*@ Extern Coq (Seg : Z -> Z -> Assertion) */\n"
    "/*@ Extern Coq (Tag : Z -> Prop) */\n"
    "/*@ Extern Coq (Done : Z -> Prop) */\n"
    "/*@ Extern Coq (Kill : Z -> Assertion) */\n"
    "/*@ Extern Coq (Pos : Z -> Assertion) */\n";

// One random goal as a C specification.
class GoalWriter {
 public:
  // Up to cells - 1 atoms on each side.
  GoalWriter(uint32_t seed, int cells) : rng_(seed), cells_(cells) {}

  std::string Function(const std::string &name) {
    std::vector<std::string> facts;
    std::vector<std::string> source;
    std::vector<std::string> target;
    std::vector<std::string> exists;
    if (Chance(2)) facts.push_back("0 <= i && i < n");
    const int known = Pick(10);
    for (int k = 0; k < known; ++k) {
      switch (Pick(4)) {
        case 0:
          facts.push_back("x == " + Value());
          break;
        case 1:
          facts.push_back("Tag(" + Value() + ")");
          break;
        case 2:
          facts.push_back("Done(" + Value() + ")");
          break;
        default:
          facts.push_back(Value() + " <= " + Value());
          break;
      }
    }
    const int cells = Pick(cells_);
    for (int k = 0; k < cells; ++k) source.push_back(Atom(nullptr));
    const int wanted = Pick(cells_);
    for (int k = 0; k < wanted; ++k) target.push_back(Atom(&exists));
    // Often the target asks for the same atoms in another order.
    if (Chance(2)) {
      for (size_t k = 0; k < source.size(); ++k) {
        if (Chance(3)) target.push_back(source[(k * 7 + 3) % source.size()]);
      }
    }
    std::vector<std::string> wants;
    const int asked = Pick(10);
    for (int k = 0; k < asked; ++k) wants.push_back(Value() + " == " + Value());
    return "void " + name +
           "(int *p, int *q, unsigned int *u, int *a, int x, int y, int i, int n)\n"
           "  /*@ With (l : list Z)\n"
           "      Require " +
           Join(facts, source) + "\n      Ensure " + Exists(exists) + Join(wants, target) +
           " */;\n";
  }

 private:
  std::mt19937 rng_;
  int cells_;
  int fresh_ = 0;

  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  bool Chance(int n) { return Pick(n) == 0; }

  std::string Value() {
    static const char *const kValues[] = {"0", "1", "2", "x", "y", "x + 1", "l[i]"};
    return kValues[Pick(7)];
  }
  std::string Address(const char *base) {
    const int k = Pick(4);
    if (k == 0) return base;
    if (k == 3) return std::string(base) + " + i";
    return std::string(base) + " + " + std::to_string(k);
  }
  std::string Cell() {
    switch (Pick(6)) {
      case 0:
      case 1:
        return "data_at(" + Address("p") + ", int, " + Value() + ")";
      case 2:
        return "data_at(" + Address("q") + ", int, " + Value() + ")";
      case 3:
        return "undef_data_at(" + Address(Chance(2) ? "p" : "q") + ", int)";
      case 4:
        return "data_at(" + Address("u") + ", unsigned int, " + Value() + ")";
      default:
        return "data_at(a + i, int, " + Value() + ")";
    }
  }
  std::string Atom(std::vector<std::string> *exists) {
    switch (Pick(10)) {
      case 8:
        return "Kill(" + Value() + ")";
      case 9:
        return "Pos(" + Value() + ")";
      case 0:
        return "IntArray::full(a, n, l)";
      case 1:
        return "IntArray::missing_i(a, i, 0, n, l)";
      case 2:
        return "Seg(" + Address("p") + ", " + Value() + ")";
      case 3:
        if (exists != nullptr) {
          std::string v = "v" + std::to_string(fresh_++);
          exists->push_back(v);
          return "data_at(" + Address(Chance(2) ? "p" : "q") + ", int, " + v + ")";
        }
        return Cell();
      default:
        return Cell();
    }
  }
  static std::string Exists(const std::vector<std::string> &names) {
    if (names.empty()) return "";
    std::string out = "exists";
    for (const std::string &n : names) out += " " + n;
    return out + ", ";
  }
  static std::string Join(const std::vector<std::string> &props,
                          const std::vector<std::string> &atoms) {
    std::string out;
    for (const std::string &p : props) out += (out.empty() ? "" : " && ") + p;
    std::string heap;
    for (const std::string &a : atoms) heap += (heap.empty() ? "" : " * ") + a;
    if (heap.empty()) heap = "emp";
    return out.empty() ? heap : out + " && " + heap;
  }
};

class GoalIndexTest : public ::testing::Test {
 protected:
  SymbolEnv env{};

  void SetUp() override {
    ResetProcessState();
    ParasSyntaxOnly = 0;
    ParasStrategyApplicationLimit = 2000;
    InstallLocalListCallbacks();
  }

  void TearDown() override {
    strategy_tool_unify::SpecifiedFunctions().clear();
    EnvFree(&env);
    ResetProcessState();
  }

  void Read(const std::string &text) {
    char path[] = "/tmp/orvo_goal_index_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE *out = fdopen(fd, "w");
    fputs(text.c_str(), out);
    fclose(out);
    testing::internal::CaptureStdout();  // the pipeline's progress lines
    SemanticCheckFile(path, &env, strategy_tool_unify::OnItem);
    testing::internal::GetCapturedStdout();
    unlink(path);
    SetCurrentFileName(nullptr);
    CurrentLine = 0;
    loadStrategyText("diff.strategies", kRules, &env, nullptr);
  }

  // The numbers of the text from first (the ids the solve made) renamed
  // "#1", "#2", ... in the order they first appear; smaller ones (constants
  // and the ids of the goal both solves share) stay.
  static std::string Canonical(const std::string &text, uint32_t first) {
    std::map<std::string, std::string> names;
    std::string out;
    size_t k = 0;
    while (k < text.size()) {
      if (!isdigit(static_cast<unsigned char>(text[k]))) {
        out += text[k++];
        continue;
      }
      size_t end = k;
      while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) end++;
      const std::string number = text.substr(k, end - k);
      if (number.size() < 10 && std::stoul(number) >= first) {
        auto it = names.find(number);
        if (it == names.end()) {
          it = names.emplace(number, "#" + std::to_string(names.size() + 1)).first;
        }
        out += it->second;
      } else {
        out += number;
      }
      k = end;
    }
    return out;
  }

  std::string Text(Assertion *a) {
    char *text = AssertionToStr(a, &env);
    std::string out = text != nullptr ? text : "";
    free(text);
    return out;
  }

  // The solve of a copy of the goal in scopes, by one search or the other:
  // its trace, residue and binders, with the ids it made renamed. With
  // `shared` both sides share their facts with a sibling (two paths after a
  // split), which the solve must leave as it was.
  std::string Solve(const Assertion *source0, const Assertion *target0,
                    const std::vector<const char *> &scopes, bool indexed, bool shared) {
    Assertion *source = AssertionDeepCopy(source0);
    Assertion *target = AssertionDeepCopy(target0);
    AssertionPtr source_sibling(shared ? AssertionCopySharingFacts(source) : nullptr);
    AssertionPtr target_sibling(shared ? AssertionCopySharingFacts(target) : nullptr);
    const std::string siblings_before =
        shared ? Text(source_sibling.get()) + "|--" + Text(target_sibling.get()) : "";
    StringList *list = StringListNew();
    for (const char *s : scopes) StringListAppend(strdup(s), list);
    const uint32_t first = env.tables.next_id;
    testing::internal::CaptureStdout();
    ExecInfoOutput = 1;
    logSolveEntailmentScopes(list);
    SolveResult *r = indexed ? strategySolveEntailment(source, target, list, nullptr, &env)
                             : strategySolveEntailmentUnindexed(source, target, list, nullptr, &env);
    ExecInfoOutput = 0;
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    char *s = AssertionToStr(source, &env);
    char *t = AssertionToStr(target, &env);
    out += std::string("residue:\n") + (s != nullptr ? s : "") + "\n|--\n" + (t != nullptr ? t : "") + "\n";
    free(s);
    free(t);
    // The trace ends with the exist mapping; the binders and what is left of
    // the target's existentials come apart.
    out += "left added:";
    for (size_t k = 0; k < BinderGroupSize(&r->binders); k++) {
      out += " " + std::to_string(BinderGroupAt(&r->binders, k)->id);
    }
    out += "\ntarget existentials:";
    for (size_t k = 0; k < BinderGroupSize(&target->exist_list); k++) {
      out += " " + std::to_string(BinderGroupAt(&target->exist_list, k)->id);
    }
    SolveResultFree(r);
    StringListFree(list);
    AssertionFree(source);
    AssertionFree(target);
    if (shared) {
      EXPECT_EQ(Text(source_sibling.get()) + "|--" + Text(target_sibling.get()), siblings_before);
    }
    return Canonical(out + "\n", first);
  }

  // Solves each of `goals` generated goals (up to cells - 1 atoms a side) in
  // every row of scopes by both searches; returns how many solves applied a
  // rule.
  int CompareOnGeneratedGoals(int goals, int cells, uint32_t seed) {
    const std::vector<std::vector<const char *>> scopeRows = {
        {"core"}, {"core", "post"}, {"core", "local"}, {"diff", "core"}, {"diff", "core", "post"}};
    std::string text = kHeader;
    for (int g = 0; g < goals; ++g) {
      text += GoalWriter(seed + static_cast<uint32_t>(g), cells).Function("g" + std::to_string(g));
    }
    Read(text);
    int applied = 0;
    for (func_info *f : strategy_tool_unify::SpecifiedFunctions()) {
      FuncSpecInstance instance{};
      FuncSpecInstantiate(&instance, f->specs, &env);
      Assertion *source = strategy_tool_unify::FirstCase(instance.require);
      Assertion *target = strategy_tool_unify::FirstCase(instance.ensure);
      FuncSpecInstanceFree(&instance);
      for (size_t row = 0; row < scopeRows.size(); ++row) {
        SCOPED_TRACE(std::string(f->name) + " scopes row " + std::to_string(row));
        // Every other row, the indexed search starts from facts it shares.
        const std::string indexed = Solve(source, target, scopeRows[row], true, row % 2 == 1);
        const std::string plain = Solve(source, target, scopeRows[row], false, false);
        EXPECT_EQ(indexed, plain);
        if (indexed.find("Applying rule") != std::string::npos) applied++;
      }
      AssertionFree(source);
      AssertionFree(target);
    }
    EXPECT_EQ(strategy_tool_unify::SpecifiedFunctions().size(), static_cast<size_t>(goals));
    return applied;
  }
};

TEST_F(GoalIndexTest, IndexedSearchMatchesTheFullScanOnGeneratedGoals) {
  // The generated goals must exercise the search, not only come back.
  EXPECT_GT(CompareOnGeneratedGoals(64, 14, 1000), 64);
}

// Long lists: many walks over the same atoms, where most tries are skipped
// as known to fail.
TEST_F(GoalIndexTest, IndexedSearchMatchesTheFullScanOnLargeGoals) {
  EXPECT_GT(CompareOnGeneratedGoals(8, 48, 5000), 8);
}

}  // namespace
