// The soundness statement of a rule that instantiates an existential of the
// target, written as a user writes it (tool_verify --strategy-soundness-dir):
// the corpus's rule user_rule_inst (instantiate(x -> e) for a target x == e)
// and its unsound twin user_rule_inst_witness (instantiate(x -> (e + 1))),
// each on a return path in soundness_cases/instantiate/. Their statements
// side by side; both trios compile against the stub; in the one-point-heap
// model of unit_heap_model/ the first statement is proved and the second
// refuted (unit_heap_model/instantiate_statements.v).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/checker/run_helper.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";
const std::string kData = std::string(ORVO_TEST_DATA);
const std::string kCases = kData + "/strategy/soundness_cases/instantiate";
const std::string kCoqCheck = kData + "/SymExec/coq_check.sh";
const std::string kModel = kData + "/strategy/unit_heap_model";

using testrun::ReadFile;

int Status(int rc) { return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1; }

int Shell(const std::string &command, const std::string &log) {
  return Status(std::system((command + " >'" + log + "' 2>&1").c_str()));
}

// The definitions of a goal file: from the first "Definition" up to the
// module type.
std::string Definitions(const std::string &goal) {
  size_t from = goal.find("Definition ");
  size_t to = goal.find("\nModule Type ");
  if (from == std::string::npos || to == std::string::npos || to < from) return "<no definitions>\n" + goal;
  return goal.substr(from, to - from);
}

struct Case {
  const char *program;  // NAME.c of soundness_cases/instantiate
  const char *stem;     // of the rule file it includes
  int status;           // of the tool_verify run
};

const Case kRuns[] = {
    {"inst", "user_rule_inst", 0},                  // proved
    {"inst_witness", "user_rule_inst_witness", 2},  // unproved: its rule picks 2 for k
};

TEST(InstantiateSoundness, StatementsSpeakOfTheWitnessAndCompile) {
  testrun::ScratchDir scratch;
  std::string statements;
  for (const Case &c : kRuns) {
    SCOPED_TRACE(c.program);
    const std::string dir = scratch / c.program;
    const int rc = Shell("cd '" + kCases + "' && '" + kTool + "' --strategy-soundness-dir '" + dir + "' " +
                             c.program + ".c",
                         scratch / "run.log");
    ASSERT_EQ(rc, c.status) << ReadFile(scratch / "run.log");
    statements += Definitions(ReadFile(dir + "/" + c.stem + "_strategy_goal.v"));
  }
  // x is the target's existential, e the term it is equated with: the sound
  // rule's erased target becomes e = e, the twin's (e + 1) = e.
  EXPECT_EQ(statements,
            "Definition user_rule_inst_strategy1 :=\n"
            "  TT &&\n"
            "  emp\n"
            "  |--\n"
            "  (\n"
            "  TT &&\n"
            "  emp\n"
            "  ) ** (\n"
            "  ALL (e : Z),\n"
            "    TT &&\n"
            "    emp -*\n"
            "    TT &&\n"
            "    (“ (e = e) ”) &&\n"
            "    emp\n"
            "    ).\n"
            "Definition user_rule_inst_witness_strategy1 :=\n"
            "  TT &&\n"
            "  emp\n"
            "  |--\n"
            "  (\n"
            "  TT &&\n"
            "  emp\n"
            "  ) ** (\n"
            "  ALL (e : Z),\n"
            "    TT &&\n"
            "    emp -*\n"
            "    TT &&\n"
            "    (“ ((e + 1) = e) ”) &&\n"
            "    emp\n"
            "    ).\n");

  const std::string stub = scratch / "stub";
  const int built = Shell(kCoqCheck + " --build-stub '" + stub + "'", scratch / "stub.log");
  if (built == 77) GTEST_SKIP() << "coqc not found";
  ASSERT_EQ(built, 0) << ReadFile(scratch / "stub.log");
  for (const Case &c : kRuns) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(Shell("ORVO_COQ_STUB='" + stub + "' " + kCoqCheck + " --strategy '" + (scratch / c.program) +
                        "' " + c.stem,
                    scratch / "check.log"),
              0)
        << ReadFile(scratch / "check.log");
  }

  // The model: its prelude, the two goal files, then the proof of the first
  // statement and the refutation of the second.
  const std::string model = scratch / "model";
  fs::copy(kModel, model, fs::copy_options::recursive);
  for (const Case &c : kRuns) {
    const std::string goal = std::string(c.stem) + "_strategy_goal.v";
    fs::copy_file(scratch / (std::string(c.program) + "/" + goal), model + "/" + goal);
  }
  const std::string coqc = "cd '" + model + "' && coqc -Q Nimbra Nimbra -Q . \"\" ";
  const std::string steps[] = {"Nimbra/Verification/StrategyPrelude.v", "user_rule_inst_strategy_goal.v",
                               "user_rule_inst_witness_strategy_goal.v", "instantiate_statements.v"};
  for (const std::string &step : steps) {
    SCOPED_TRACE(step);
    ASSERT_EQ(Shell(coqc + step, scratch / "model.log"), 0) << ReadFile(scratch / "model.log");
  }
}

}  // namespace
