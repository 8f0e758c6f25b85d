// tool_verify on small projects of a header and its implementation, as
// varnel sees them: a specification restated on a later head, and the
// shipped examples with the outcome the README gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";
const std::string kFixtures = std::string(ORVO_TEST_DATA) + "/checker/e2e_fixtures";

std::string Replace(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The "function NAME: VERDICT" lines of a text run, one per line.
std::string Verdicts(const std::string &out) {
  std::string lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    if (line.rfind("function ", 0) == 0 || line.rfind("RESULT: ", 0) == 0) lines += line + "\n";
    at = end + 1;
  }
  return lines;
}

const char kRestatedHint[] =
    "A later declaration or the definition may restate a specification only with the same "
    "contract (parameters and binders may be renamed) and the same base; give a different "
    "contract a name of its own.\n";

// The varnel fixture of one project, through the verifier: the restated
// contract is proved as the declared one; its twin, whose definition
// restates the contract with another bound, stops naming both places.
TEST(VerifyProjectTest, TheVarnelFixtureOfARestatedContract) {
  testrun::ScratchDir scratch;
  testrun::Result same =
      testrun::RunProgram({kTool, kFixtures + "/restated/inc.c"}, scratch.path);
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.err, "");
  EXPECT_EQ(Verdicts(same.out), "function inc: proved\nRESULT: proved\n");

  const std::string twin = kFixtures + "/restated_differs";
  testrun::Result differs = testrun::RunProgram({kTool, twin + "/inc.c"}, scratch.path);
  EXPECT_EQ(differs.status, 1);
  EXPECT_EQ(differs.out, "RESULT: failed\n");
  EXPECT_EQ(Replace(differs.err, twin, "<f>"),
            std::string("fatal error: Redefinition of function specs default in <f>/inc.c:4:4\n"
                        "Specification `default' first written at <f>/inc.h:2\n"
                        "Written again at <f>/inc.c:4 with another contract\n") +
                kRestatedHint);
}

// Heads of one function that write a specification of one name: written
// again the same way (renamed parameters or binders included) it is the
// one specification, verified once; written with another contract or
// another base it stops at the later head. Each proved row has a twin
// with a wrong body that must not be proved.
TEST(VerifyProjectTest, RestatedSpecifications) {
  struct Case {
    const char *name;
    const char *header;  // inc.h
    const char *source;  // inc.c, which includes inc.h
    int status;
    const char *verdicts;  // the function and RESULT lines
    std::string err;       // the scratch folder shown as <d>; "" for any but a redefinition
  };
  const char kDecl[] =
      "int inc(int x) /*@ Require 0 <= x && x < 100 Ensure __return == x + 1 */ ;\n";
  const std::vector<Case> cases = {
      {"SameOnTheDefinition", kDecl,
       "#include \"inc.h\"\n"
       "int inc(int x) /*@ Require 0 <= x && x < 100 Ensure __return == x + 1 */\n"
       "{ return x + 1; }\n",
       0, "function inc: proved\nRESULT: proved\n", ""},
      {"SameOnTheDefinitionWrongBody", kDecl,
       "#include \"inc.h\"\n"
       "int inc(int x) /*@ Require 0 <= x && x < 100 Ensure __return == x + 1 */\n"
       "{ return x + 2; }\n",
       1, "RESULT: failed\n", ""},
      {"RenamedParameter", kDecl,
       "#include \"inc.h\"\n"
       "int inc(int n) /*@ Require 0 <= n && n < 100 Ensure __return == n + 1 */\n"
       "{ return n + 1; }\n",
       0, "function inc: proved\nRESULT: proved\n", ""},
      {"RenamedParameterWrongBody", kDecl,
       "#include \"inc.h\"\n"
       "int inc(int n) /*@ Require 0 <= n && n < 100 Ensure __return == n + 1 */\n"
       "{ return n; }\n",
       1, "RESULT: failed\n", ""},
      // A restatement on a second declaration; the definition writes none.
      {"SameOnASecondDeclaration", kDecl,
       "#include \"inc.h\"\n"
       "int inc(int y) /*@ Require 0 <= y && y < 100 Ensure __return == y + 1 */ ;\n"
       "int inc(int x) { return x + 1; }\n",
       0, "function inc: proved\nRESULT: proved\n", ""},
      {"SameOnASecondDeclarationWrongBody", kDecl,
       "#include \"inc.h\"\n"
       "int inc(int y) /*@ Require 0 <= y && y < 100 Ensure __return == y + 1 */ ;\n"
       "int inc(int x) { return x - 1; }\n",
       1, "RESULT: failed\n", ""},
      // Named specifications with a With binder renamed, beside one the
      // definition adds.
      {"NamedWithRenamedBinder",
       "int get(int *p) /*@ exact With v Require data_at(p, v) Ensure __return == v && "
       "data_at(p, v) */ ;\n",
       "#include \"inc.h\"\n"
       "int get(int *p) /*@ exact With w Require data_at(p, w) Ensure __return == w && "
       "data_at(p, w) */\n"
       "  /*@ low With w Require data_at(p, w) && 0 <= w Ensure 0 <= __return && "
       "data_at(p, w) */\n"
       "{ return *p; }\n",
       0, "function get: proved\nRESULT: proved\n", ""},
      {"NamedWithRenamedBinderWrongBody",
       "int get(int *p) /*@ exact With v Require data_at(p, v) Ensure __return == v && "
       "data_at(p, v) */ ;\n",
       "#include \"inc.h\"\n"
       "int get(int *p) /*@ exact With w Require data_at(p, w) Ensure __return == w && "
       "data_at(p, w) */\n"
       "{ return *p + 1; }\n",
       1, "RESULT: failed\n", ""},
      {"OtherContractOnTheDefinition", kDecl,
       "#include \"inc.h\"\n"
       "int inc(int x) /*@ Require 0 <= x && x < 100 Ensure __return == x + 2 */\n"
       "{ return x + 2; }\n",
       1, "RESULT: failed\n",
       std::string("fatal error: Redefinition of function specs default in <d>/inc.c:2:4\n"
                   "Specification `default' first written at <d>/inc.h:1\n"
                   "Written again at <d>/inc.c:2 with another contract\n") +
           kRestatedHint},
      // A dropped conjunct is another contract, not a weaker restatement.
      {"DroppedConjunctOnASecondDeclaration", kDecl,
       "#include \"inc.h\"\n\n"
       "int inc(int x) /*@ Require x < 100 Ensure __return == x + 1 */ ;\n"
       "int inc(int x) { return x + 1; }\n",
       1, "RESULT: failed\n",
       std::string("fatal error: Redefinition of function specs default in <d>/inc.c:3:4\n"
                   "Specification `default' first written at <d>/inc.h:1\n"
                   "Written again at <d>/inc.c:3 with another contract\n") +
           kRestatedHint},
      {"OtherBase",
       "int inc(int x) /*@ exact Require 0 <= x && x < 100 Ensure __return == x + 1 */\n"
       "  /*@ low Require 0 <= x && x < 100 Ensure 0 < __return */\n"
       "  /*@ pos <= exact Require 0 <= x && x < 100 Ensure 0 < __return */ ;\n",
       "#include \"inc.h\"\n"
       "int inc(int x) /*@ pos <= low Require 0 <= x && x < 100 Ensure 0 < __return */\n"
       "{ return x + 1; }\n",
       1, "RESULT: failed\n",
       std::string("fatal error: Redefinition of function specs pos in <d>/inc.c:2:4\n"
                   "Specification `pos' first written at <d>/inc.h:3\n"
                   "Written again at <d>/inc.c:2 with another base specification\n") +
           kRestatedHint},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testrun::ScratchDir scratch;
    scratch.Put("inc.h", c.header);
    scratch.Put("inc.c", c.source);
    testrun::Result r = testrun::RunProgram({kTool, scratch / "inc.c"}, scratch.path);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Verdicts(r.out), c.verdicts);
    // A wrong body fails at its return (the path is shown reachable): the
    // message is the walk's, not a redefinition.
    if (c.err.empty()) {
      EXPECT_EQ(r.err.find("Redefinition"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(Replace(r.err, scratch.path, "<d>"), c.err);
    }
  }
}

// The shipped examples with the outcomes the README gives them: varnel
// covers them all, the verifier proves none (a derivation it never solves,
// contracts without the memory the functions touch).
TEST(VerifyProjectTest, ExamplesHaveTheOutcomesTheReadmeGives) {
  const std::string examples = std::string(ORVO_TEST_DATA) + "/../examples";
  struct Case {
    const char *file;
    int status;
    const char *verdicts;
    const char *first_err_line;  // "" for none
  };
  const Case cases[] = {
      {"counter.c", 2,
       "function counter_next: unproved\nfunction counter_reset: proved\nRESULT: unproved\n", ""},
      {"echo.c", 1, "RESULT: failed\n",
       "fatal error: cannot read memory through this pointer because the current assertion does "
       "not prove readable memory at the target address. Add a Require/Assert memory predicate "
       "such as data_at(pointer, value), or prove that the pointer aliases an owned memory cell. "
       "in examples/echo.c:11:19"},
      {"ring.c", 1, "RESULT: failed\n",
       "fatal error: cannot derive writable memory permission for the assignment target in "
       "examples/ring.c:9:2"},
  };
  std::vector<std::string> seen;
  for (const auto &entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() == ".c") seen.push_back(entry.path().filename().string());
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"counter.c", "echo.c", "ring.c"}));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    testrun::ScratchDir scratch;
    testrun::Result r = testrun::RunProgram(
        {"/bin/sh", "-c", "cd \"$0/..\" && exec \"$1\" \"examples/$2\"", examples, kTool, c.file},
        scratch.path);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Verdicts(r.out), c.verdicts);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_err_line);
  }
}

}  // namespace
