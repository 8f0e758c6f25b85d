// The front end's slice of GlobalEnvUpdate, driven from inside a real parse:
// the list of source files seen, line markers and includes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/include.h"
#include "frontend/parse_driver.h"
#include "frontend/partial_program.h"
#include "semantics/dispatch.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "tests/checker/run_helper.h"

namespace {

std::vector<std::string> seen;  // "kind file:line" per item
bool inject_marker = false;

void Collect(PartialProgram *item, SymbolEnv *env) {
  seen.push_back(
      std::to_string(item->kind) + " " +
      (item->start != nullptr && item->start->file != nullptr ? item->start->file : "<null>") +
      ":" + std::to_string(item->start != nullptr ? item->start->line : 0));
  GlobalEnvUpdate(item, Collect, env);
  if (inject_marker && item->kind == PP_DECLARATION) {
    inject_marker = false;
    // What a line marker item does: the next line is line 100 of "gen.c".
    PartialProgram *marker =
        PartialProgramDirective(ParsedDirectiveLineMarker(100, xstrdup("gen.c")));
    GlobalEnvUpdate(marker, Collect, env);
    PartialProgramFree(marker);
  }
  PartialProgramFree(item);
}

std::vector<std::string> Files(const SymbolEnv &env) {
  std::vector<std::string> files;
  if (env.files == nullptr) return files;
  for (const StringListNode *n = env.files->head; n != nullptr; n = n->next)
    files.push_back(n->str);
  return files;
}

TEST(DriverDispatchTest, FilesSeenOnceAndIncludesOnTheVerificationPath) {
  testrun::ScratchDir d;
  d.Put("h.h", "int in_header;\n");
  d.Put("a.c",
        "#include <stdbool.h>\n"
        "#include \"h.h\"\n"
        "int flag = true;\n"
        "int second;\n");
  seen.clear();
  SymbolEnv env;
  EnvInitBuiltin(&env);
  SetCurrentInputPath((d / "a.c").c_str());
  ParseFile((d / "a.c").c_str(), Collect, &env);
  const std::string a = d / "a.c", h = d / "h.h";
  EXPECT_EQ(seen, (std::vector<std::string>{"1 " + a + ":1", "1 " + a + ":2", "2 " + h + ":1",
                                            "2 " + a + ":3", "2 " + a + ":4"}));
  EXPECT_EQ(Files(env), (std::vector<std::string>{a, h}));
  EnvFree(&env);
  SetCurrentInputPath(nullptr);
}

TEST(DriverDispatchTest, LineMarkerRenumbersTheInput) {
  testrun::ScratchDir d;
  d.Put("a.c", "int first;\nint second;\nint third;\n");
  seen.clear();
  inject_marker = true;
  SymbolEnv env;
  EnvInitBuiltin(&env);
  ParseFile((d / "a.c").c_str(), Collect, &env);
  // The marker takes effect right after `int first;` was handed over, before
  // the line feed behind it was scanned: that line feed leads to line 101.
  const std::string a = d / "a.c";
  EXPECT_EQ(seen, (std::vector<std::string>{"2 " + a + ":1", "2 gen.c:101", "2 gen.c:102"}));
  EXPECT_EQ(Files(env), (std::vector<std::string>{a, "gen.c"}));
  EnvFree(&env);
}

TEST(DriverDispatchDeathTest, EndPredicateDefIsUnsupported) {
  SymbolEnv env;
  EnvInitBuiltin(&env);
  PartialProgram *item = PartialProgramDirective(ParsedDirectiveEndPredicateDef());
  PlainOutput = 1;
  EXPECT_EXIT(GlobalEnvUpdate(item, Collect, &env), testing::ExitedWithCode(1),
              "^fatal error: Unsupported command in global environment update\\.");
  PlainOutput = 0;
  PartialProgramFree(item);
  EnvFree(&env);
}

}  // namespace
