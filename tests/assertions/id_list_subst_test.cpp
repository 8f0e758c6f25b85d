/*
 * Checks two in-place rewrites driven by a list of variable ids. Renaming changes the ids stored
 * in the list. Type substitution leaves the ids alone and rewrites the types the environment
 * records for them, so its effect is read back through the environment. Fatal paths run in a child
 * process, where the exit code and the exact error text are compared.
 */
#include "assertions/id_list_subst.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/list.h"
#include "compiler/logic_type.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/common/child_run.h"

namespace {

std::vector<uint32_t> Ids(const IdList *list) {
  std::vector<uint32_t> ids;
  for (; list != nullptr; list = list->next) ids.push_back(list->id);
  return ids;
}

class IdListSubstTest : public LogicEnvTest {
 protected:
  // A variable of type `list Z`.
  int32_t ListVar(const char *name) {
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, &env);
    LogicVarTypeSetMono(var, CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), CZ()));
    return var->id;
  }
  std::string TypeOf(int32_t id) { return Text(LogicVarCoreType(EnvFindLogicVarById(id, &env))); }
  std::string Text(const CoreType *type) { return dump::CoreText(type, &env); }
  // Takes over the reference it is given, so a type built just for a comparison can be written
  // inline.
  std::string TextTaken(CoreType *type) {
    std::string text = Text(type);
    CoreTypeRelease(type);
    return text;
  }
};

TEST_F(IdListSubstTest, RenameReplacesEveryOccurrenceOnlyBetweenApplications) {
  const uint32_t x = Id("x"), y = Id("y"), z = Id("z");
  IdList *list = IdListCons(x, IdListCons(z, IdListCons(x, nullptr)));
  ExprPtr from(V("x")), to(V("y")), constant(C(3));
  // The result is the same head pointer, since nodes are rewritten and not replaced. The list x,
  // z, x becomes y, z, y.
  EXPECT_EQ(IdListRenameVar(list, from.get(), to.get()), list);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{y, z, y}));
  // A constant on either side leaves the list unchanged.
  IdListRenameVar(list, constant.get(), from.get());
  IdListRenameVar(list, to.get(), constant.get());
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{y, z, y}));
  EXPECT_EQ(IdListRenameVar(nullptr, from.get(), to.get()), nullptr);
  IdListFree(list);
}

TEST_F(IdListSubstTest, SubstitutesInsideRecordedTypes) {
  const int32_t l = ListVar("l"), n = Id("n");
  IdList *list = IdListCons(l, IdListCons(n, nullptr));
  PolyType *z = PolyTypeNewRef(kAtypeZ);
  PolyType *nat = PolyTypeNewRef(kAtypeNat);
  // The pattern Z is found at any depth: l goes from list Z to list nat, and n from Z to nat.
  IdListSubstPolyType(list, z, nat, &env);
  EXPECT_EQ(TypeOf(l), TextTaken(CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), CNat())));
  EXPECT_EQ(TypeOf(n), TextTaken(CNat()));
  EXPECT_NE(TypeOf(n), TextTaken(CZ()));
  PolyTypeFree(z);
  PolyTypeFree(nat);
  IdListFree(list);
}

TEST_F(IdListSubstTest, MissingPiecesDoNothingAndUnknownIdsAreFatal) {
  PolyType *z = PolyTypeNewRef(kAtypeZ);
  // A null pattern changes nothing, even for an id no variable has.
  IdList *unknown = IdListCons(987654, nullptr);
  IdListSubstPolyType(unknown, nullptr, z, &env);
  IdListSubstPolyType(unknown, z, nullptr, &env);
  IdListSubstPolyType(nullptr, z, z, &env);
  // Even the null environment is accepted here, because a null pattern ends the call before any
  // lookup.
  LogicVarSubstPolyType(987654, nullptr, z, nullptr);

  struct Case {
    const char *name;
    bool withEnv;
    const char *message;
  };
  const Case cases[] = {
      {"Unknown", true, "fatal error: LogicVarSubstPolyType: unknown or untyped variable 987654\n"},
      {"NoEnvironment", false, "fatal error: LogicVarSubstPolyType: null environment\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] { IdListSubstPolyType(unknown, z, z, c.withEnv ? &env : nullptr); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.message);
  }
  IdListFree(unknown);
  PolyTypeFree(z);
}

}  // namespace
