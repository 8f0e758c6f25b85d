// The symbol environment: ids, levels, scopes, lookups, bindings, release.
#include "semantics/env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SymExec/middle_end/SymState.h"
#include "assertions/binder.h"
#include "assertions/record_names.h"
#include "common/list.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "semantics/prelude.h"

namespace {

// A bare environment (no prelude); released at the end so that LeakSanitizer
// sees every entity go.
class EnvTest : public testing::Test {
 protected:
  // SetUp fills this before each test and TearDown releases it, so a test must leave it in a state
  // that EnvFree can take apart.
  SymbolEnv env;
  void SetUp() override { EnvInit(&env); }
  void TearDown() override { EnvFree(&env); }
  // Makes a new type on each call, with no reference counted yet. The entity it is given to takes
  // the first one, which is why later tests expect a count of 1.
  CType *Int() { return CTypeBasic(CTYPE_INT); }
};

using EnvDeathTest = EnvTest;

TEST_F(EnvTest, FreshEnvironment) {
  EXPECT_EQ(env.at_file_scope, 1);
  // Ids start at 1. Zero is kept free: requests for it are refused, and it marks a removed address
  // variable.
  EXPECT_EQ(env.tables.next_id, 1u);
  ASSERT_NE(env.ephemeral, nullptr);
  // The global level names itself as its global and has no outer level. Nested levels point back
  // to it through the same field.
  EXPECT_EQ(env.ephemeral->global, env.ephemeral);
  EXPECT_EQ(env.ephemeral->outer, nullptr);
  ASSERT_NE(env.ephemeral->scope, nullptr);
  EXPECT_EQ(env.ephemeral->scope->outer, nullptr);
  EXPECT_EQ(env.extern_items, nullptr);
  // The two calls take the environment and its tables, but they draw on one counter, so the second
  // continues with 2.
  EXPECT_EQ(EnvNextId(&env), 1);
  EXPECT_EQ(EnvNextId(&env.tables), 2);
}

// An explicit id moves the counter just past itself if it is not below the counter, and otherwise
// leaves it alone. Starting from 14, id 111 gives 112, id 5 changes nothing, and id 200 gives 201.
// Later automatic ids therefore cannot meet an explicit one.
TEST_F(EnvTest, ExplicitIdsRaiseTheCounterOnlyUpwards) {
  env.tables.next_id = 14;
  atype *fp = EnvAddAtypeWithId("FpSpec", KindStar(), 111, &env);
  EXPECT_EQ(fp->id, 111);
  EXPECT_EQ(env.tables.next_id, 112u);
  EnvAddAtypeWithId("prod", KindStar(), 5, &env);
  EXPECT_EQ(env.tables.next_id, 112u);
  EXPECT_EQ(EnvNextId(&env), 112);
  EXPECT_EQ(EnvFindAtypeById(111, &env), fp);
  EXPECT_EQ(EnvLookupAtype("FpSpec", &env), fp);
  LogicVar *c = EnvAddLogicVarWithId(LOGIC_EXTERN, "c", nullptr, AtypeNewConst(fp), 200, &env);
  EXPECT_EQ(env.tables.next_id, 201u);
  EXPECT_EQ(EnvLookupLogicVar("c", &env), c);
  EXPECT_EQ(c->category, LOGIC_EXTERN);
  EXPECT_NE(LogicVarCoreType(c), nullptr);
}

TEST_F(EnvTest, ProgramVariableAndItsAddressVariable) {
  // A start at 40 makes the numbers easy to follow: x gets 40, its address variable 41, and the
  // next free id is 42.
  env.tables.next_id = 40;
  ProgVar *x = EnvNewLocalProgVar("x", Int(), &env);
  EXPECT_EQ(x->id, 40);
  EXPECT_EQ(x->kind, PROGVAR_LOCAL);
  // The address variable has its id at once and its record on first lookup.
  EXPECT_EQ(x->addr_id, 41);
  EXPECT_EQ(x->addr_var, nullptr);
  // The lookup by id is what creates the record here; the null pointer checked just before is
  // filled in as a side effect.
  LogicVar *addr = EnvFindLogicVarById(41, &env);
  ASSERT_NE(addr, nullptr);
  EXPECT_EQ(x->addr_var, addr);
  EXPECT_EQ(EnvAddressVar(x, &env), addr);
  EXPECT_EQ(addr->id, 41);
  EXPECT_STREQ(addr->name, "x_p");
  EXPECT_EQ(addr->category, LOGIC_FREE);
  EXPECT_EQ(addr->owner, x);
  CoreType *z = LogicVarCoreType(addr);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->tag, CORE_TYPE_FREE_REF);
  // The address type is a free reference by number. Nothing was registered under id 1 in this bare
  // environment, and the reference can be made all the same.
  EXPECT_EQ(z->free.id, 1u);
  EXPECT_EQ(EnvNextId(&env), 42);
  EXPECT_EQ(EnvFindProgVarById(40, &env), x);
  // Ids are shared by all kinds, but each lookup answers only for its own: 40 is a program
  // variable and no logic variable, 41 the reverse.
  EXPECT_EQ(EnvFindLogicVarById(40, &env), nullptr);
  EXPECT_EQ(EnvFindProgVarById(41, &env), nullptr);
  EXPECT_EQ(x->ctype->references, 1);
  // The address variable is not bound by name.
  EXPECT_EQ(EnvLookupLogicVar("x_p", &env), nullptr);

  EnvPushScope(&env);
  ProgVar *inner = EnvNewLocalProgVar("x", Int(), &env);
  // The new entry remembers the one it hides, although both stay reachable by id.
  EXPECT_EQ(inner->shadowed, x);
  EXPECT_EQ(EnvLookupProgVar("x", &env), inner);
  EnvPopScope(&env);
  EXPECT_EQ(EnvLookupProgVar("x", &env), x);

  // An unbound variable has no name of its own. The given text serves only to name the address
  // variable, whose record is made at once, not on first lookup.
  ProgVar *anon = EnvNewUnboundProgVar(PROGVAR_LOCAL, "<anonymous parameter>", Int(), &env);
  EXPECT_EQ(anon->name, nullptr);
  ASSERT_NE(anon->addr_var, nullptr);
  EXPECT_EQ(anon->addr_var->id, anon->addr_id);
  EXPECT_STREQ(anon->addr_var->name, "<anonymous parameter>_p");
}

TEST_F(EnvTest, AddressVariablesMadeFirstThroughEitherLookup) {
  // Whichever lookup comes first makes the one record; the other finds it.
  struct Case {
    const char *name;
    bool by_id_first;
  };
  const Case kCases[] = {{"ById", true}, {"ByOwner", false}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ProgVar *g = EnvNewGlobalProgVar(c.name, Int(), &env);
    // Each round uses a new variable, since the first lookup of either kind uses up the "not made
    // yet" state.
    LogicVar *first = c.by_id_first ? EnvFindLogicVarById(g->addr_id, &env) : EnvAddressVar(g, &env);
    LogicVar *second = c.by_id_first ? EnvAddressVar(g, &env) : EnvFindLogicVarById(g->addr_id, &env);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->owner, g);
    EXPECT_EQ(first->id, g->id + 1);
  }
}

TEST_F(EnvTest, RemovedAddressVariableStaysRemoved) {
  // Made or not, a removed address variable is not made again.
  struct Case {
    const char *name;
    bool made;
  };
  const Case kCases[] = {{"Made", true}, {"NotMade", false}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ProgVar *v = EnvNewGlobalProgVar(c.name, Int(), &env);
    // The id has to be saved first, because the removal sets addr_id to 0 and the later lookup
    // needs the old number.
    const int32_t id = v->addr_id;
    // The braces keep the assertion macro, which expands to an if with an else, from being read
    // together with this if.
    if (c.made) { ASSERT_NE(EnvAddressVar(v, &env), nullptr); }
    EnvRemoveLogicVarById(id, &env.tables);
    EXPECT_EQ(v->addr_id, 0);
    // Both the id and the pointer are cleared. With an id of 0, EnvAddressVar has nothing to build
    // a record from and returns null.
    EXPECT_EQ(v->addr_var, nullptr);
    EXPECT_EQ(EnvFindLogicVarById(id, &env), nullptr);
    EXPECT_EQ(EnvAddressVar(v, &env), nullptr);
    // Only the address variable is gone; the program variable itself stays registered.
    EXPECT_EQ(EnvFindProgVarById(v->id, &env), v);
  }
}

TEST_F(EnvTest, ReleasingTheEntitiesOfClosedScopes) {
  // What a function body made goes; what came before stays, and ids go on
  // from where they were. LeakSanitizer sees the released entities freed.
  ProgVar *global = EnvNewGlobalProgVar("g", Int(), &env);
  TypeAliasInfo *alias = EnvAddTypeAlias(xstrdup("T"), Int(), &env);
  // The next free id serves as the boundary: everything made from here on has this id or a higher
  // one, and the release goes by that alone.
  const int32_t first = static_cast<int32_t>(env.tables.next_id);
  EnvPushScope(&env);
  ProgVar *param = EnvNewLocalProgVar("g", Int(), &env);
  EnvPushScope(&env);
  ProgVar *local = EnvNewLocalProgVar("T", Int(), &env);
  TypeAliasInfo *inner_alias = EnvAddTypeAlias(xstrdup("U"), Int(), &env);
  EnvAddressVar(local, &env);  // one made, one not: both go
  // The ids are copied now because the entities are freed below and their pointers may not be read
  // after that.
  const int32_t ids[] = {param->id, param->addr_id, local->id, local->addr_id,
                         inner_alias->id};
  // Both scopes are closed before the release, so no name is still bound to an entity that is
  // about to be freed.
  EnvPopScope(&env);
  EnvPopScope(&env);
  const uint32_t next = env.tables.next_id;
  EnvReleaseEntitiesFrom(first, &env);
  for (int32_t id : ids) {
    SCOPED_TRACE(id);
    EXPECT_GE(id, first);
    EXPECT_EQ(EnvFindProgVarById(id, &env), nullptr);
    EXPECT_EQ(EnvFindLogicVarById(id, &env), nullptr);
    EXPECT_EQ(EnvFindTypeAliasById(id, &env.tables), nullptr);
  }
  // Released ids are not handed out again. An id kept elsewhere can become unknown, but it cannot
  // come to mean a newer entity.
  EXPECT_EQ(env.tables.next_id, next);
  EXPECT_EQ(EnvFindProgVarById(global->id, &env), global);
  // The address variable of g had not been looked up before the release. Its id lies below the
  // boundary, so its record can still be made now.
  EXPECT_EQ(EnvFindLogicVarById(global->addr_id, &env), EnvAddressVar(global, &env));
  EXPECT_EQ(EnvFindTypeAliasById(alias->id, &env.tables), alias);
  EXPECT_EQ(EnvLookupProgVar("g", &env), global);
  // Nothing newer: releasing again changes nothing.
  EnvReleaseEntitiesFrom(first, &env);
  EXPECT_EQ(EnvFindProgVarById(global->id, &env), global);
}

// Three inner scopes reuse the name t for a typedef, an enumerator and a logic variable. Each
// lookup walks outwards and stops at the first binding of a kind it accepts, so the same name
// gives different answers.
TEST_F(EnvTest, LookupOrderPassesOverOtherKinds) {
  ProgVar *v = EnvNewGlobalProgVar("t", Int(), &env);
  EnvPushScope(&env);
  TypeAliasInfo *alias = EnvAddTypeAlias(xstrdup("t"), Int(), &env);
  // Both value lookups pass over the typedef and reach the variable in the outer scope, while the
  // general lookup below stops at the typedef.
  EnvBinding *value = EnvLookupValueBinding("t", &env);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->progvar, v);
  EnvBinding *cvalue = EnvLookupCValueBinding("t", &env);
  ASSERT_NE(cvalue, nullptr);
  EXPECT_EQ(cvalue->progvar, v);
  EnvBinding *any = EnvLookupBinding("t", &env);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->kind, ENV_BIND_TYPEALIAS);
  EXPECT_EQ(EnvLookupTypeAlias("t", &env), alias);

  // An enumerator further in is passed over by the program-variable lookup
  // but found by the C value lookup.
  EnvPushScope(&env);
  EnumInfo *color = EnvNewEnumTag("color", &env);
  EnumeratorInfo *e = EnvAddEnumerator("t", 3, color, nullptr, &env);
  // The enumerator is a C value but not a program variable, so this lookup walks on through two
  // scopes to v.
  EXPECT_EQ(EnvLookupProgVar("t", &env), v);
  EXPECT_EQ(EnvLookupCValueBinding("t", &env)->enumerator, e);
  EXPECT_EQ(EnvLookupEnumTag("color", &env), color);

  // A logic variable further in is skipped by the C value lookup only.
  EnvPushScope(&env);
  LogicVar *l = EnvNewFreeLogicVar("t", nullptr, &env);
  EXPECT_EQ(EnvLookupCValueBinding("t", &env)->enumerator, e);
  // The general value lookup accepts logic variables as well, so it stops one scope earlier than
  // the C one.
  EXPECT_EQ(EnvLookupValueBinding("t", &env)->logicvar, l);
  EXPECT_EQ(EnvLookupLogicVar("t", &env), l);
  EnvPopScope(&env);
  EnvPopScope(&env);
  EnvPopScope(&env);
  // The enum tag belonged to a scope that is now closed, and no outer one has it.
  EXPECT_EQ(EnvLookupEnumTag("color", &env), nullptr);
  EXPECT_EQ(EnvLookupBinding("t", &env)->progvar, v);
}

TEST_F(EnvTest, LevelsBetweenCurrentAndGlobalAreNotSearched) {
  ProgVar *g = EnvNewGlobalProgVar("g", Int(), &env);
  EnvEnterEphemeralEnv(&env.ephemeral);  // level A
  EphemeralEnv *a = env.ephemeral;
  // A lies directly on the global level, so its outer and its global are the same. For B they
  // differ, and that is what the lookups below depend on.
  EXPECT_EQ(a->global, a->outer);
  ProgVar *only_a = EnvNewLocalProgVar("a", Int(), &env);
  EnvEnterEphemeralEnv(&env.ephemeral);  // level B
  // From B the search covers B's own scopes and then the global level. A lies between them and is
  // left out, so its variable a is not seen.
  EXPECT_EQ(EnvLookupProgVar("a", &env), nullptr);
  EXPECT_EQ(EnvLookupProgVar("g", &env), g);
  EnvPushScope(&env);
  EXPECT_EQ(EnvLookupProgVar("g", &env), g);
  // Leaving the level also drops the scope pushed inside it; it needs no pop of its own.
  EnvLeaveEphemeralEnv(&env.ephemeral);
  EXPECT_EQ(env.ephemeral, a);
  EXPECT_EQ(EnvLookupProgVar("a", &env), only_a);
  EnvLeaveEphemeralEnv(&env.ephemeral);
  EXPECT_EQ(env.ephemeral->global, env.ephemeral);
  // The entity outlives its scope in the id table.
  EXPECT_EQ(EnvFindProgVarById(only_a->id, &env), only_a);
}

TEST_F(EnvTest, InnermostLookupSeesOnlyTheInnermostScope) {
  EnvNewGlobalProgVar("x", Int(), &env);
  EnvNewStructRecord("s", &env);
  EnvPushScope(&env);
  // These lookups do not walk outwards. They tell a redeclaration in the same scope, which may be
  // an error, from one that merely hides an outer name.
  EXPECT_EQ(EnvLookupBindingInnermost("x", &env.ephemeral), nullptr);
  EXPECT_EQ(EnvLookupRecordTagInnermost("s", &env.ephemeral), nullptr);
  EXPECT_NE(EnvLookupRecordTag("s", &env), nullptr);
  ProgVar *x = EnvNewLocalProgVar("x", Int(), &env);
  EXPECT_EQ(EnvLookupBindingInnermost("x", &env.ephemeral)->progvar, x);
  EnvPopScope(&env);
}

TEST_F(EnvTest, TypedefBindingAndShadowing) {
  TypeAliasInfo *outer = EnvAddTypeAlias(xstrdup("T"), Int(), &env);
  EXPECT_EQ(outer->ctype->references, 1);
  // A typedef has an id but is not a logic type, so the lookup for logic types does not answer to
  // that id.
  EXPECT_EQ(EnvFindAtypeById(outer->id, &env), nullptr);
  EnvPushScope(&env);
  TypeAliasInfo *inner = EnvAddTypeAlias(xstrdup("T"), CTypeBasic(CTYPE_CHAR), &env);
  EXPECT_EQ(EnvLookupTypeAlias("T", &env), inner);
  // A variable of the same name in the inner scope replaces the typedef there.
  ProgVar *var = EnvNewLocalProgVar("T", Int(), &env);
  // A scope holds one identifier binding per name. The variable took the place of the inner
  // typedef, so the typedef lookup finds nothing suitable there and goes on to the outer T.
  EXPECT_EQ(EnvLookupTypeAlias("T", &env), outer);
  EXPECT_EQ(EnvLookupBinding("T", &env)->progvar, var);
  EnvPopScope(&env);
  EXPECT_EQ(EnvLookupTypeAlias("T", &env), outer);
}

// A Given binding is visible only while the level's current specification name equals the name it
// was added under.
TEST_F(EnvTest, GivenBindingsFollowTheSpecificationName) {
  EnvPushScope(&env);
  LogicVar *v = EnvNewLogicVar(LOGIC_USER_EXISTS, "n", &env);
  // The result tells whether an entry was added: 1 for the first call, 0 when the same variable is
  // already there under the same name. The count below confirms that no second entry was made.
  EXPECT_EQ(EnvAddGivenBinding(v, "spec_a", &env.ephemeral), 1);
  EXPECT_EQ(EnvAddGivenBinding(v, "spec_a", &env.ephemeral), 0);
  int count = 0;
  for (EnvGivenBinding *g = env.ephemeral->scope->givens; g != nullptr; g = g->next) count++;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(EnvLookupLogicVar("n", &env), nullptr);  // no specification name
  env.ephemeral->spec_name = "spec_b";
  // The name is right but the entry belongs to spec_a, so it stays hidden while spec_b is current.
  EXPECT_EQ(EnvLookupLogicVar("n", &env), nullptr);
  env.ephemeral->spec_name = "spec_a";
  EXPECT_EQ(EnvLookupLogicVar("n", &env), v);
  // Given bindings come before the identifier map of the same scope.
  EnvNewFreeLogicVar("n", nullptr, &env);
  EXPECT_EQ(EnvLookupLogicVar("n", &env), v);
  env.ephemeral->spec_name = nullptr;
  // With no current specification the Given entry is skipped again, and the free variable from the
  // identifier map is found instead.
  EXPECT_NE(EnvLookupLogicVar("n", &env), v);
  EnvPopScope(&env);
}

TEST_F(EnvDeathTest, ConflictsAndMisuse) {
  struct Case {
    const char *name;
    void (*run)(SymbolEnv *);
    const char *message;
  };
  // The messages are regular expressions, hence the escaped dots and brackets and the open digits
  // for ids. A plain backquote or apostrophe stands for itself.
  const Case cases[] = {
      {"GivenConflict",
       [](SymbolEnv *e) {
         // Two different variables with one name meet in one specification. Adding the same
         // variable twice, as in the test above, is no conflict.
         LogicVar *a = EnvNewLogicVar(LOGIC_USER_EXISTS, "n", e);
         LogicVar *b = EnvNewLogicVar(LOGIC_USER_EXISTS, "n", e);
         EnvAddGivenBinding(a, "s", &e->ephemeral);
         EnvAddGivenBinding(b, "s", &e->ephemeral);
       },
       "Conflicting Given binding n in specification s"},
      {"LocalConflict",
       [](SymbolEnv *e) {
         ProgVar *x = EnvNewLocalProgVar("x", CTypeBasic(CTYPE_INT), e);
         // This puts a logic variable in the place of x's binding in the same scope, so binding x
         // again finds another entity under its name.
         EnvNewFreeLogicVar("x", nullptr, e);
         EnvBindLocalProgVar(x, e);
       },
       "Conflicting local variable binding `x'\\."},
      {"MalformedLocal", [](SymbolEnv *e) { EnvBindLocalProgVar(nullptr, e); },
       "Cannot bind malformed local variable\\."},
      {"LogicConflict",
       [](SymbolEnv *e) {
         // This call creates the variable without binding it; the next one creates and binds
         // another y, which a then runs into.
         LogicVar *a = EnvNewLogicVar(LOGIC_FREE, "y", e);
         EnvNewFreeLogicVar("y", nullptr, e);
         EnvBindLogicVar(a, e);
       },
       "Conflicting logic variable binding `y'\\."},
      {"MalformedLogic",
       [](SymbolEnv *e) { EnvBindLogicVar(EnvNewLogicVar(LOGIC_FREE, nullptr, e), e); },
       "Cannot bind malformed logic variable\\."},
      {"LogicIdZero",
       [](SymbolEnv *e) { EnvAddLogicVarWithId(LOGIC_EXTERN, "z", nullptr, nullptr, 0, e); },
       "logic var id should not be 0: `z`"},
      {"LogicIdCollision",
       [](SymbolEnv *e) {
         EnvAddLogicVarWithId(LOGIC_EXTERN, "a", nullptr, nullptr, 7, e);
         // The category differs, but the id alone decides. The message gives both names and both
         // categories.
         EnvAddLogicVarWithId(LOGIC_FREE, "b", nullptr, nullptr, 7, e);
       },
       "logic var id collision: id 7 requested for `b` \\(LOGIC_FREE\\), already used by `a` "
       "\\(LOGIC_EXTERN\\)"},
      {"LogicIdOfAProgramVariable",
       [](SymbolEnv *e) {
         ProgVar *v = EnvNewGlobalProgVar("v", CTypeBasic(CTYPE_INT), e);
         EnvAddLogicVarWithId(LOGIC_EXTERN, "c", nullptr, nullptr, v->id, e);
       },
       "logic var id collision: id [0-9]+ requested for `c` \\(LOGIC_EXTERN\\), already used by "
       "`v` \\(program variable\\)"},
      {"LogicIdOfAnAddressVariable",
       [](SymbolEnv *e) {
         ProgVar *v = EnvNewGlobalProgVar("v", CTypeBasic(CTYPE_INT), e);
         // The record of this address variable has not been asked for yet. The id counts as taken
         // all the same, and the message names its owner-to-be, v_p.
         EnvAddLogicVarWithId(LOGIC_EXTERN, "c", nullptr, nullptr, v->addr_id, e);
       },
       "logic var id collision: id [0-9]+ requested for `c` \\(LOGIC_EXTERN\\), already used by "
       "`v_p` \\(LOGIC_FREE\\)"},
      {"NegativeIdWouldWrapTheCounter",
       [](SymbolEnv *e) { EnvAddLogicVarWithId(LOGIC_EXTERN, "n", nullptr, nullptr, -1, e); },
       "Internal check failed: id > 0 \\(semantics/env:[0-9]+\\)"},
      {"AtypeIdZero", [](SymbolEnv *e) { EnvAddAtypeWithId("Q", KindStar(), 0, e); },
       "atype id should not be 0: `Q`"},
      {"AtypeIdCollision",
       [](SymbolEnv *e) {
         EnvAddAtypeWithId("Q", KindStar(), 3, e);
         // Logic types have a collision check of their own, with a shorter message that gives only
         // the id and the new name.
         EnvAddAtypeWithId("R", KindStar(), 3, e);
       },
       "atype id collision: 3 for `R`"},
      {"AnonymousAtypeWithoutKind",
       [](SymbolEnv *e) { EnvNewAnonymousAtype("A", nullptr, &e->tables); },
       "cannot create an incomplete anonymous type symbol"},
      {"ExecUnderflow", [](SymbolEnv *e) { EnvPopExecScope(e); },
       "execution state stack underflow\\."},
      {"EnterWithoutSlot", [](SymbolEnv *) { EnvEnterEphemeralEnv(nullptr); },
       "Cannot enter scope without an ephemeral environment\\."},
      {"EnterBeforeGlobal",
       [](SymbolEnv *) {
         // The slot exists but holds no level yet. That is a separate error from having no slot at
         // all, as in the row before.
         EphemeralEnv *none = nullptr;
         EnvEnterEphemeralEnv(&none);
       },
       "Cannot enter nested scope before global scope is initialized\\."},
      {"FuncInfoWithoutResult",
       [](SymbolEnv *e) { EnvNewFuncInfo(nullptr, nullptr, nullptr, nullptr, e); },
       "function info requires a return type"},
      {"PopFileScope", [](SymbolEnv *e) { EnvPopScope(e); },
       "EnvPopScope: the file scope cannot be popped"},
      {"LeaveGlobalLevel", [](SymbolEnv *e) { EnvLeaveEphemeralEnv(&e->ephemeral); },
       "EnvLeaveEphemeralEnv: the global level cannot be left"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT_EXIT runs the call in a child process and wants exit code 1. What a row adds before
    // it fails does not reach this process, so all rows start from the same empty environment.
    EXPECT_EXIT(c.run(&env), testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(EnvTest, BindingTheSameEntityAgainReturnsItsBinding) {
  ProgVar *x = EnvNewLocalProgVar("x", Int(), &env);
  EnvBinding *b = EnvLookupBinding("x", &env);
  // Creation has already bound x, so binding it again must return that binding and not report a
  // conflict with itself.
  EXPECT_EQ(EnvBindLocalProgVar(x, &env), b);
  LogicVar *l = EnvNewLogicVar(LOGIC_FREE, "l", &env);
  // A variable made by EnvNewLogicVar has no binding, so the first call makes one and the second
  // returns it.
  EnvBinding *lb = EnvBindLogicVar(l, &env);
  EXPECT_EQ(EnvBindLogicVar(l, &env), lb);
  EXPECT_EQ(EnvLookupLogicVar("l", &env), l);
}

TEST_F(EnvTest, LogicAliasesStepAsideForProgramVariables) {
  LogicVar *l = EnvNewLogicVar(LOGIC_EXTERN, "store_int", &env);
  // The alias is a second name that leads to the same variable; the variable's own name remains
  // store_int.
  EnvBindLogicAlias("has_int_permission", l, &env.ephemeral);
  EXPECT_EQ(EnvLookupLogicVar("has_int_permission", &env), l);
  EnvNewGlobalProgVar("p", Int(), &env);
  // The name p already belongs to a program variable in this scope. The alias gives way without an
  // error, so the logic lookup finds nothing under p.
  EnvBindLogicAlias("p", l, &env.ephemeral);
  EXPECT_EQ(EnvLookupLogicVar("p", &env), nullptr);
}

TEST_F(EnvTest, RecordsFieldsAndTagCounts) {
  RecordInfo *s1 = EnvNewStructRecord("node", &env);
  // With a null name the standard placeholder is used. An anonymous record counts as defined from
  // the start, since no later declaration could name it to complete it.
  RecordInfo *anon1 = EnvNewAnonymousStruct(nullptr, &env.tables);
  RecordInfo *s2 = EnvNewStructRecord("node", &env);
  RecordInfo *anon2 = EnvNewAnonymousStruct("<anonymous struct>", &env.tables);
  RecordInfo *u = EnvNewUnionRecord("node", &env);
  EXPECT_EQ(s1->defined, 0);
  EXPECT_EQ(anon1->defined, 1);
  EXPECT_STREQ(anon1->name, "<anonymous struct>");
  EXPECT_EQ(EnvLookupRecordTag("node", &env), u);  // structs and unions share the map
  EXPECT_EQ(EnvFindUnionById(u->id, &env), u);
  // The id is in use, but by a union, so the struct lookup returns null.
  EXPECT_EQ(EnvFindStructById(u->id, &env), nullptr);
  // The count covers records of one kind with an id below the given one. Below s2 there is only
  // s1, so the result is 1. With the limit raised by 100, s2 counts too, which gives 2; the union
  // of the same name is left out because kind 1 asks for structs.
  EXPECT_EQ(EnvCountSameNamedTagsBefore(1, s2->id, "node", &env.tables), 1);
  EXPECT_EQ(EnvCountSameNamedTagsBefore(1, s2->id + 100, "node", &env.tables), 2);
  // A null name and a name in angle brackets both ask for the anonymous structs. Both of them have
  // ids below the limit, so each call gives 2.
  EXPECT_EQ(EnvCountSameNamedTagsBefore(1, anon2->id + 1, nullptr, &env.tables), 2);
  EXPECT_EQ(EnvCountSameNamedTagsBefore(1, anon2->id + 1, "<x>", &env.tables), 2);
  EXPECT_EQ(EnvCountSameNamedTagsBefore(2, u->id + 1, "node", &env.tables), 1);

  FieldInfo *f = EnvAddField("next", CTypePointer(CTypeStruct(s1)), s1, nullptr, &env);
  s1->fields = f;
  EnvPushScope(&env);
  FieldInfo *g = EnvAddField("next", Int(), s2, nullptr, &env);
  // Fields are also found by name alone, whichever record owns them. So the field of s2 hides the
  // one of s1, although the two records have nothing to do with each other.
  EXPECT_EQ(g->shadowed, f);
  EXPECT_EQ(EnvLookupField("next", &env), g);
  EnvPopScope(&env);
  EXPECT_EQ(EnvLookupField("next", &env), f);
  // Closing the scope removes the name, not the field: it can still be found by its id.
  EXPECT_EQ(EnvFindFieldById(g->id, &env), g);
}

// The address texts of the proof files: a file-scope object keeps its name;
// in one function, every further object of a name (a local hiding a
// parameter, a global or the function itself, a sibling block's local) is
// numbered, and a function's numbering starts afresh.
TEST_F(EnvTest, AddressNamesOfObjectsThatShareAName) {
  struct Expect {
    ProgVar *var;
    const char *address;
  };
  // The text belongs to the caller and is freed here. It may be null for a variable without a
  // name; the string comparison accepts that, and so does free.
  auto check = [](const std::vector<Expect> &rows) {
    for (const Expect &e : rows) {
      char *text = EnvProgVarAddressName(e.var);
      EXPECT_STREQ(text, e.address);
      free(text);
    }
  };
  ProgVar *g = EnvNewGlobalProgVar("g", Int(), &env);
  func_info *fn = EnvNewFuncInfo(const_cast<char *>("fn"), Int(), nullptr, nullptr, &env);
  ProgVar *fv = EnvNewFunctionProgVar("fn", CTypeFunction(Int(), nullptr), fn, &env);
  // A prototype at file scope: its parameters are no function's objects.
  EnvPushScope(&env);
  // No function level is entered for a prototype, so its parameter g keeps the plain name although
  // a global g exists.
  ProgVar *proto_g = EnvNewLocalProgVar("g", Int(), &env);
  EnvPopScope(&env);
  EnvEnterEphemeralEnv(&env.ephemeral);  // a function definition
  ProgVar *x = EnvNewLocalProgVar("x", Int(), &env);
  // The global g counts as the first object of that name in this function, so the parameter
  // becomes g#2.
  ProgVar *param_g = EnvNewLocalProgVar("g", Int(), &env);
  EnvPushScope(&env);
  ProgVar *block_x = EnvNewLocalProgVar("x", Int(), &env);
  ProgVar *block_fn = EnvNewLocalProgVar("fn", Int(), &env);
  ProgVar *y = EnvNewLocalProgVar("y", Int(), &env);
  EnvPopScope(&env);
  EnvPushScope(&env);
  // The numbers go on after a block is closed. The outer x is the first, the x of the closed block
  // is x#2, and this one is x#3, so two sibling blocks do not share a text.
  ProgVar *sibling_x = EnvNewLocalProgVar("x", Int(), &env);
  ProgVar *sibling_g = EnvNewLocalProgVar("g", Int(), &env);
  EnvPopScope(&env);
  EnvLeaveEphemeralEnv(&env.ephemeral);
  EnvEnterEphemeralEnv(&env.ephemeral);  // the next function
  // A new function level begins a new count, so this x is plain again.
  ProgVar *next_x = EnvNewLocalProgVar("x", Int(), &env);
  EnvLeaveEphemeralEnv(&env.ephemeral);
  // The definition of h, not bound yet while its parameters are made: its
  // files give it &("h") all the same.
  EnvEnterFunctionLevel("h", &env.ephemeral);
  ProgVar *param_h = EnvNewLocalProgVar("h", Int(), &env);
  ProgVar *param_other = EnvNewLocalProgVar("other", Int(), &env);
  EnvPushScope(&env);
  ProgVar *block_h = EnvNewLocalProgVar("h", Int(), &env);
  EnvPopScope(&env);
  EnvLeaveEphemeralEnv(&env.ephemeral);
  EnvEnterFunctionLevel("fn", &env.ephemeral);  // a definition after a prototype
  ProgVar *param_fn = EnvNewLocalProgVar("fn", Int(), &env);
  EnvLeaveEphemeralEnv(&env.ephemeral);
  ProgVar *anon = EnvNewUnboundProgVar(PROGVAR_LOCAL, "<anonymous parameter>", Int(), &env);
  // The check comes after all levels have been left, so the names must not depend on which scopes
  // are open when they are asked for.
  check({{g, "g"},
         {fv, "fn"},
         {proto_g, "g"},
         {x, "x"},
         {param_g, "g#2"},
         {block_x, "x#2"},
         {block_fn, "fn#2"},
         {y, "y"},
         {sibling_x, "x#3"},
         {sibling_g, "g#3"},
         {next_x, "x"},
         {param_h, "h#2"},
         {param_other, "other"},
         {block_h, "h#3"},
         {param_fn, "fn#2"},
         {anon, nullptr}});
}

TEST_F(EnvTest, ExecutionScopeFramesNumberUpwards) {
  EnvPushExecScope(&env);
  // Only the step between frames is checked, not the number of the first one.
  int32_t first = env.exec_scopes->scope_id;
  EnvPushExecScope(&env);
  EXPECT_EQ(env.exec_scopes->scope_id, first + 1);
  EXPECT_EQ(env.exec_scopes->next->scope_id, first);
  EnvPopExecScope(&env);
  EXPECT_EQ(env.exec_scopes->scope_id, first);
  ExecStateScope *top = env.exec_scopes;
  // This push returns the frame that was on top before it, so the caller can still reach that
  // frame while the new one is in use.
  EXPECT_EQ(EnvExecStateScopePush(&env), top);
  EXPECT_EQ(env.exec_scopes->next, top);
  EnvExecStateScopePop(&env);
  EXPECT_EQ(env.exec_scopes, top);
  EnvPushExecScope(&env);  // left for EnvFree
}

TEST_F(EnvTest, FunctionInfosAndLogicTypeDefs) {
  CType *ret = Int();
  func_info *f = EnvNewFuncInfo(const_cast<char *>("f"), ret,
                                CTypeListCons(CTypeBasic(CTYPE_CHAR), nullptr), nullptr, &env);
  // The function info holds the result type, which had no reference before, so the count is 1.
  EXPECT_EQ(ret->references, 1);
  EXPECT_EQ(FuncInfoFindSpecByName(f, "default"), nullptr);
  ProgVar *fv = EnvNewFunctionProgVar("f", CTypeFunction(Int(), nullptr), f, &env);
  // The variable and the function info refer to each other, and creating the variable sets both
  // links.
  EXPECT_EQ(f->progvar, fv);
  EXPECT_EQ(fv->func, f);
  EXPECT_EQ(EnvFindFuncInfoById(f->id, &env), f);

  atype *t = EnvAddAtype("T", KindStar(), &env);
  // A declared logic type is a constant, while a quantified one, made below, is a variable. The
  // flag is what tells them apart.
  EXPECT_EQ(t->is_const, 1);
  atype *q = EnvAddQuantifiedAtype("Q", KindStar(), &env);
  EXPECT_EQ(q->is_const, 0);
  Atype *def = AtypeNewConst(t);
  EnvAddLogicTypeDef("alias_t", def, &env.ephemeral);
  EXPECT_EQ(EnvLookupLogicTypeDef("alias_t", &env), def);
  AtypeRelease(def);  // the scope keeps its own reference

  SepDefInfo *sd = EnvAddSepDef("pred", IdListCons(3, nullptr), &env);
  LogicVar *sv = EnvNewSepDefLogicVar("pred", nullptr, nullptr, sd, &env);
  // The definition exists before its variable, so creating the variable has to complete the link
  // in both directions.
  EXPECT_EQ(sd->var, sv);
  EXPECT_EQ(sv->sepdef, sd);

  ProjectionInfo *p1 = EnvAddProjection("fst", nullptr, AtypeNewConst(t), &env);
  ProjectionInfo *p2 = EnvAddProjection("fst", nullptr, AtypeNewConst(t), &env);
  // A second projection of the same name is allowed. It hides the first and keeps a pointer to it.
  EXPECT_EQ(p2->shadowed, p1);
  EXPECT_EQ(EnvLookupProjection("fst", &env), p2);
  EXPECT_EQ(p2->var->category, LOGIC_PROJ);
  // A projection's name lives apart from ordinary identifiers, so its variable can be reached
  // through the projection or by id but not by the logic name lookup.
  EXPECT_EQ(EnvLookupLogicVar("fst", &env), nullptr);
  EXPECT_EQ(EnvFindLogicVarById(p2->var->id, &env), p2->var);

  LogicVar *gone = EnvNewLogicVar(LOGIC_GEN_EXISTS, "tmp", &env);
  int32_t id = gone->id;
  EnvRemoveLogicVarById(id, &env.tables);
  EXPECT_EQ(EnvFindLogicVarById(id, &env), nullptr);
}

TEST(EnvPolyTypeTest, LogicTypesOfCTypes) {
  SymbolEnv env;
  // The logic types expected below, such as Z and fp64, are not in a bare environment, so this
  // test does not use the fixture and sets up the built-in one itself.
  EnvInitBuiltin(&env);
  RecordInfo *rec = EnvNewStructRecord("pt", &env);
  rec->defined = 1;
  TypeAliasInfo *alias = EnvAddTypeAlias(xstrdup("real_t"), CTypeBasic(CTYPE_DOUBLE), &env);
  struct Case {
    const char *name;
    CType *type;
    const char *want;
  };
  const Case cases[] = {
      {"Int", CTypeBasic(CTYPE_INT), "Z"},
      {"Float", CTypeBasic(CTYPE_FLOAT), "fp32"},
      {"DoubleThroughTypedef", CTypeAlias(alias), "fp64"},
      {"LongDouble", CTypeBasic(CTYPE_LONGDOUBLE), "fp128"},
      {"Pointer", CTypePointer(CTypeBasic(CTYPE_DOUBLE)), "Z"},
      {"ArrayOfDouble", CTypeArray(CTypeBasic(CTYPE_DOUBLE), 3), "list fp64"},
      {"Struct", CTypeStruct(rec), "Recordpt"},
      {"UnboundAlias", CTypeAlias(nullptr), "Z"},
  };
  // Prints the two shapes that occur here: a constant, and one constant applied to another, as in
  // "list fp64". Other shapes give "?", which matches no expected text and so fails the row.
  auto text = [](Atype *t) -> std::string {
    if (t->tag == ATYPE_CONST) return t->cn.decl->name;
    if (t->tag == ATYPE_APP && t->app.function->tag == ATYPE_CONST &&
        t->app.argument->tag == ATYPE_CONST) {
      return std::string(t->app.function->cn.decl->name) + " " + t->app.argument->cn.decl->name;
    }
    return "?";
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The test holds its own reference during the two translations, and the release at the end of
    // the round gives it back.
    c.type->references++;
    Atype *t = EnvPolyTypeOfCType(c.type, &env);
    EXPECT_EQ(text(t), c.want);
    AtypeRelease(t);
    Atype *scalar = EnvScalarPolyTypeOfCType(c.type, &env.tables);
    // The scalar form keeps only floating types and turns the rest into Z. The rfind call with
    // position 0 tests for the prefix "fp": "fp64" stays as it is, while "list fp64" does not
    // begin with it and becomes Z, as does "Recordpt".
    EXPECT_EQ(text(scalar), std::string(c.want).rfind("fp", 0) == 0 ? c.want : "Z");
    AtypeRelease(scalar);
    CTypeRelease(c.type);
  }
  // Declaring a variable of the record's type marks the record as used.
  RecordInfo *other = EnvNewStructRecord("other", &env);
  other->defined = 1;
  // Defining a record is not enough to mark it as used, so the change after the next line comes
  // from the variable.
  EXPECT_FALSE(RecordIsUsed(other));
  EnvNewGlobalProgVar("origin", CTypeStruct(other), &env);
  EXPECT_TRUE(RecordIsUsed(other));
  EXPECT_TRUE(RecordIsUsed(rec));  // by the logic-type requests above
  // The record's logic type is created once and then found.
  atype *r1 = EnvRecordAtype(rec, &env);
  // Getting the same pointer twice matters, because a second logic type for one record would make
  // two values of the same struct differ in type.
  EXPECT_EQ(EnvRecordAtype(rec, &env), r1);
  EXPECT_EQ(r1->is_const, 1);
  EXPECT_EQ(EnvLookupAtype("Recordpt", &env), r1);
  // There is no fixture here to do this at the end, so the environment is released by hand.
  EnvFree(&env);
}

TEST(EnvNamesTest, CategoryAndBindingKindNames) {
  EXPECT_STREQ(LogicVarCategoryName(LOGIC_USER_EXISTS), "LOGIC_USER_EXISTS");
  EXPECT_STREQ(LogicVarCategoryName(LOGIC_SEPDEF), "LOGIC_SEPDEF");
  // A number that is no category gets a fixed text and not null, so messages can print the result
  // without a check.
  EXPECT_STREQ(LogicVarCategoryName(7), "UNKNOWN_LOGIC_VAR_CATEGORY");
  EXPECT_STREQ(EnvBindingKindName(0), "program variable or function");
  EXPECT_STREQ(EnvBindingKindName(1), "logic variable");
  EXPECT_STREQ(EnvBindingKindName(2), "type");
  // Kinds without a wording of their own fall back to the general word "symbol".
  EXPECT_STREQ(EnvBindingKindName(3), "symbol");
}

}  // namespace
