// Null streams are dry runs: every catalogue case printed once to a null
// stream and once to memory prepares the same names, and the dry run writes
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/assertions/assertion_catalogue.h"
#include "tests/common/printed.h"
#include "tests/leanprint/lean_statement.h"

namespace {

struct CaseRun {
  std::string text;
  std::string prepared;
  std::string dry_prepared;
  std::string dry_stdout;
};

// Both runs over one world, so that the second sees what the first added.
CaseRun RunBoth(CatalogueWorld *world, Assertion *a) {
  CaseRun run;
  DeclareUndeclaredFreeVars(world, a);
  run.dry_stdout =
      PrintedStdout([&] { LeanPrintCaseView(a, &world->env, nullptr, &run.dry_prepared); });
  run.text = PrintedText([&](FILE *f) { LeanPrintCaseView(a, &world->env, f, &run.prepared); });
  return run;
}

TEST(LeanCatalogue, DryRunsPrepareTheSameNames) {
  for (const CatalogueCase &c : kCatalogue) {
    SCOPED_TRACE(c.name);
    CatalogueWorld world;
    CatalogueWorldInit(&world);
    Assertion *a = c.build(&world);
    CaseRun run = RunBoth(&world, a);
    EXPECT_EQ(run.dry_stdout, "");
    EXPECT_EQ(run.dry_prepared, run.prepared);
    EXPECT_NE(run.text.find("entailment:\n"), std::string::npos);
    AssertionFree(a);
    CatalogueWorldFree(&world);
  }
}

// Indexed lists of two element types besides Z: the preamble prepares one
// default-value name per type, in a dry run as in a written one.
TEST(LeanCatalogue, DryRunsPrepareDefaultValueNames) {
  using namespace catalogue;
  CatalogueWorld world;
  CatalogueWorldInit(&world);
  CoreType *record_list =
      CoreTypeNewApp(CoreTypeNewFreeRef(4), CoreTypeNewFreeRef(world.record_type));
  int32_t pts = NewVar(&world, "pts", record_list);
  CoreType *zz = CoreTypeNewApp(CoreTypeNewFreeRef(4), CoreTypeNewApp(CoreTypeNewFreeRef(4), CZ()));
  int32_t ls = NewVar(&world, "ls", zz);
  Assertion *a = AssertionNew();
  AssertionAddProp(a, Eq(ExprValNewIndex(V(pts), C(0)), ExprValNewIndex(V(pts), V(world.y))));
  AssertionAddProp(a, Eq(ExprValNewIndex(ExprValNewIndex(V(ls), C(1)), C(2)), C(3)));
  CaseRun run = RunBoth(&world, a);
  EXPECT_EQ(run.dry_stdout, "");
  EXPECT_EQ(run.prepared, "__default_2 : (List Int)\n__default : Recordpoint\n");
  EXPECT_EQ(run.dry_prepared, run.prepared);
  EXPECT_NE(
      run.text.find("forall (__default : Recordpoint),\nforall (__default_2 : (List Int)),\n"),
      std::string::npos)
      << run.text;
  AssertionFree(a);
  CatalogueWorldFree(&world);
}

}  // namespace
