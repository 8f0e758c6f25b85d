// A built-in environment with a print-name map for the Lean printer tests:
// every printed text is produced twice, once to a null stream (the dry run
// must pass the same checks and write nothing) and once to memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "common/diag.h"
#include "common/memory.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"

class LeanTest : public LogicEnvTest {
 protected:
  PrintNameMap *map = nullptr;

  void SetUp() override {
    LogicEnvTest::SetUp();
    map = PrintNameMapNew(&env);
  }
  void TearDown() override {
    PrintNameMapFree(map);
    LogicEnvTest::TearDown();
  }

  // The id of a Z-typed variable named in the map under its own name.
  int32_t Named(const std::string &name) {
    int32_t id = Id(name);
    if (PrintNameMapFind(map, id) == nullptr) {
      PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup(name.c_str()), id);
    }
    return id;
  }
  ExprVal *N(const std::string &name) { return ExprValNewVar(Named(name)); }

  // Dry run first, then the text.
  static std::string Text(const std::function<void(FILE *)> &print) {
    print(nullptr);
    return PrintedText(print);
  }
  PrintNameContext Ctx(const LexicalScope *scope = nullptr) {
    PrintNameContext ctx;
    PrintNameContextInit(&ctx, map, scope);
    return ctx;
  }
};

// A fatal path of the printers: exit status 1, the message on standard
// error and the symexec kind (reported through the fatal-error hook).
inline void ExpectSymexecFatal(const std::function<void()> &body, const std::string &message) {
  ChildResult r = RunInChild([&] {
    SetFatalErrorHook([](int32_t kind) { fprintf(stderr, "\nkind %d\n", kind); });
    body();
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nkind " + std::to_string(DIAG_SYMEXEC) + "\n"), std::string::npos)
      << r.err;
}
