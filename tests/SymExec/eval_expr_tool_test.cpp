// tool_eval's expression steps on real C: returns, conditions and expression
// statements evaluated against the states of each specification instance,
// compared with goldens; the failing cases stop with status 1 and their
// message and hints.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/child_run.h"

namespace {

std::string Dir() { return std::string(ORVO_TEST_DATA) + "/SymExec/eval_expr"; }

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Run from the corpus folder so that witness locations name the file alone.
ChildResult RunEval(const std::string &file) {
  const std::string tool = std::string(ORVO_TOOL_DIR) + "/tool_eval";
  return RunProgramInChild(tool, {file}, [] {
    if (chdir(Dir().c_str()) != 0) _exit(126);
  });
}

TEST(EvalExprToolTest, Goldens) {
  // arith: signed sums keep their range witness with and without bounds; an
  //   unsigned sum loses its wrapper only where the state bounds it.
  // compare: x < 3 under x == 3 leaves one state holding 0 (the other is
  //   refuted with a false-target witness) and under x == 2 one holding 1;
  //   unconstrained both; a float comparison two states; x > 0 ? x : -x
  //   checks -x only in the false state.
  // memory: *p over its cell is read without a solve; a[i] over
  //   IntArray::full goes through "Deref".
  // call: the call's records, the frame's cell kept, a where-binding, a
  //   second Require branch, an undecided residue, clause selection by branch.
  // outcomes: a refuted call outcome leaves no state and a false-target
  //   witness; a function argument's specification predicate is added once;
  //   an undecided contradiction keeps both cases.
  // conditions: if, while, for and switch conditions leave the states, an
  //   impossible while condition is refuted, a cast to _Bool splits.
  for (const char *name : {"arith", "compare", "memory", "call", "outcomes", "conditions"}) {
    SCOPED_TRACE(name);
    ChildResult r = RunEval(std::string(name) + ".c");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, ReadFile(Dir() + "/" + name + ".golden"));
  }
}

TEST(EvalExprToolTest, Failures) {
  struct Row {
    const char *file;
    const char *message;
    std::vector<std::string> hints;
  };
  const Row rows[] = {
      // A char read of an int cell is not served by the cell.
      {"punned.c",
       "cannot read memory through this pointer because the current assertion does not prove readable "
       "memory at the target address. Add a Require/Assert memory predicate such as data_at(pointer, "
       "value), or prove that the pointer aliases an owned memory cell. in punned.c:7:9\n",
       {"\nRead address: p", "\nCurrent assertion:\n"}},
      {"call_fails.c", "Cannot derive the precondition of function big for spec default in call_fails.c:11:13\n",
       {"\nFunction call failed because the caller assertion does not entail the callee Require assertion "
        "after substituting actual arguments.\n",
        "\nFunction call argument bindings:\n  argument 1: x <- x",
        "\nCallee precondition after substituting actual arguments:\n", "\nCaller current assertion:\n"}},
      {"select_fails.c",
       "Cannot derive the precondition of function next for spec default in select_fails.c:13:31\n",
       {"\nFunction call argument bindings:\n  argument 1: x <- x"}},
      {"no_spec_name.c", "Cannot find the function spec name nosuch for function next in no_spec_name.c:12:9\n",
       {}},
      {"no_default_spec.c",
       "Cannot find the function spec name default for function unspecified in no_default_spec.c:8:9\n", {}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.file);
    ChildResult res = RunEval(r.file);
    EXPECT_EQ(res.exitCode, 1) << res.err;
    std::string golden = std::string(r.file, std::string(r.file).size() - 2) + ".golden";
    EXPECT_EQ(res.out, ReadFile(Dir() + "/" + golden));
    EXPECT_NE(res.err.find(r.message), std::string::npos) << res.err;
    for (const std::string &h : r.hints) EXPECT_NE(res.err.find(h), std::string::npos) << h << "\n" << res.err;
  }
}

}  // namespace
