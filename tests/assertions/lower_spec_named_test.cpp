// Named-assertion tables: recording, resolving, availability of symbols,
// the rewriting of evaluated values, and their release.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SymExec/Trans/Cexpr.h"
#include "assertions/lower_spec.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "tests/assertions/logic_fixture.h"

namespace {

// Drives named assertion tables through their life: states are copied into an entry under a name,
// references to that entry are checked again when a later state joins it, and a value found in a
// recorded state is rewritten into symbols the referring state can use. The helpers build states
// that differ only in the number of p == n, so a dump shows which states an entry holds and in
// what order. A table starts as a null pointer, comes into being with the first recording that has
// both a name and states, and is freed by the test unless it hangs on an environment level.
class NamedAssertionTest : public LogicEnvTest {
 protected:
  // A state of specification spec (null for none) with one proposition
  // p == n, so that states can be told apart in dumps.
  Assertion *State(const char *spec, uint64_t n) {
    // The name is duplicated so that the state has a string of its own. With a null spec the field
    // stays as AssertionNew left it, which the "state without specification" case depends on.
    Assertion *a = AssertionNew();
    if (spec != nullptr) a->spec_name = xstrdup(spec);
    AssertionAddProp(a, Eq(V("p"), C(n)));
    return a;
  }
  // The result is a bare list. Callers wrap it in an AssertionListPtr, hand it to AddRef or free
  // it themselves.
  AssertionList *States(std::initializer_list<Assertion *> items) {
    AssertionList *list = nullptr;
    for (Assertion *a : items) list = AssertionListAppend(a, list);
    return list;
  }
  // A constant has the same value, 1, in whatever state it is evaluated. The death test that
  // stores 4 as an earlier value relies on this to get a mismatch.
  static Cexpr *Expr() { return CexprNewConst(1, nullptr); }

  // An earlier reference made by hand (resolving needs the evaluator).
  static void AddRef(NamedAssertion *entry, AssertionList *states, ExprVal *value) {
    // xmalloc does not clear memory, so each field has to be set here. The new reference goes to
    // the head of the entry's list. Callers give up states and value: the tests free only the
    // table, or leave the level that holds it.
    auto *ref = static_cast<NamedAssertionRef *>(xmalloc(sizeof(NamedAssertionRef)));
    ref->expr = Expr();
    ref->states = states;
    ref->ids = nullptr;
    ref->value = value;
    ref->next = entry->refs;
    entry->refs = ref;
  }
  // Dumps just the first proposition of each state, with no separator. Every state in the list
  // must have at least one, as those built by State do; a bare AssertionNew() would not fit here.
  std::string Props(const AssertionList *list) {
    std::string out;
    for (; list != nullptr; list = list->next) {
      out += D(list->assertion->prop_list->prop);
    }
    return out;
  }
};

TEST_F(NamedAssertionTest, RecordingWithoutStatesOrNameDoesNothing) {
  NamedAssertionTable *table = nullptr;
  // A null state list must leave the table pointer untouched, not create an empty table.
  NamedAssertionRecord(&table, "inv", nullptr, &env);
  EXPECT_EQ(table, nullptr);
  AssertionListPtr states(States({State("s", 1)}));
  NamedAssertionRecord(&table, nullptr, states.get(), &env);
  EXPECT_EQ(table, nullptr);
}

TEST_F(NamedAssertionTest, RecordingKeepsCopiesNewestFirst) {
  NamedAssertionTable *table = nullptr;
  // Two states at once, then one more under the same name: 1 and 2 are pushed in turn, giving 2,
  // 1, and the later 3 goes in front, giving 3, 2, 1.
  AssertionListPtr first(States({State("s", 1), State("s", 2)}));
  NamedAssertionRecord(&table, "inv", first.get(), &env);
  AssertionListPtr pre(States({State("s", 9)}));
  NamedAssertionRecord(&table, "pre", pre.get(), &env);
  // A name recorded again (a loop reached twice) adds to its entry.
  AssertionListPtr again(States({State("s", 3)}));
  NamedAssertionRecord(&table, "inv", again.get(), &env);
  ASSERT_NE(table, nullptr);
  NamedAssertion *e = table->entries;
  ASSERT_NE(e, nullptr);
  // Only a new name makes a new head entry. Recording "inv" again extended the old entry where it
  // stood, so "pre" stays in front.
  EXPECT_STREQ(e->name, "pre");
  ASSERT_NE(e->next, nullptr);
  EXPECT_STREQ(e->next->name, "inv");
  EXPECT_EQ(e->next->next, nullptr);
  AssertionListPtr want(States({State("s", 3), State("s", 2), State("s", 1)}));
  EXPECT_EQ(Props(e->next->states), Props(want.get()));
  // The test's lists and the table are freed separately, so a shared assertion would be released
  // twice.
  EXPECT_NE(e->next->states->assertion, again->assertion);  // a copy
  NamedAssertionTableFree(table);
}

TEST_F(NamedAssertionTest, AnotherSpecificationsReferencesAreNotReevaluated) {
  NamedAssertionTable *table = nullptr;
  AssertionListPtr first(States({State("a", 1)}));
  NamedAssertionRecord(&table, "inv", first.get(), &env);
  // The states of the reference carry its specification, here "a", while the state recorded next
  // belongs to "b".
  AddRef(table->entries, States({State("a", 5)}), C(1));
  AssertionListPtr other(States({State("b", 2)}));
  NamedAssertionRecord(&table, "inv", other.get(), &env);
  // The entry takes the new state all the same: one name can hold states of several
  // specifications, the newest in front.
  EXPECT_EQ(Props(table->entries->states), Props(other.get()) + Props(first.get()));
  NamedAssertionTableFree(table);
}

TEST_F(NamedAssertionTest, AvailableIdsPutParametersFirst) {
  BinderGroup with;
  BinderGroup params;
  BinderGroupInit(&with);
  BinderGroupInit(&params);
  DeclareIn(&with, "a");
  DeclareIn(&with, "b");
  DeclareIn(&params, "x");
  DeclareIn(&params, "y");
  // The groups are passed with `with' first, yet the result must list x, y before a, b. Inside
  // each group the order of declaration is kept.
  IdList *ids = NamedAssertionAvailableIds(&with, &params);
  std::vector<int32_t> got;
  for (IdList *i = ids; i != nullptr; i = i->next) got.push_back(static_cast<int32_t>(i->id));
  EXPECT_EQ(got, (std::vector<int32_t>{Id("x"), Id("y"), Id("a"), Id("b")}));
  IdListFree(ids);
  BinderGroupFree(&with);
  BinderGroupFree(&params);
}

TEST_F(NamedAssertionTest, SymbolAvailability) {
  ProgVar *global = EnvNewGlobalProgVar("g", CTypeBasic(CTYPE_INT), &env);
  ProgVar *local = EnvNewLocalProgVar("l", CTypeBasic(CTYPE_INT), &env);
  ProgVar *other = EnvNewLocalProgVar("o", CTypeBasic(CTYPE_INT), &env);
  LogicVar *ext = EnvDeclareExternLogicVar("ext", nullptr, nullptr, &env);
  // One state that holds a symbol of each kind the rows ask about: an existential, a given
  // variable and two locals with different bindings.
  Assertion *s = AssertionNew();
  DeclareIn(&s->exist_list, "e");
  DeclareIn(&s->given_vars, "giv");
  // The local l is bound to the variable of its own address id, so that address still means l in
  // this state. For o the binding is another variable, and its address is therefore not available.
  Insert(local->id, ExprValNewVar(local->addr_id), s->local_list);
  Insert(other->id, V("elsewhere"), s->local_list);
  // "e" is listed on purpose although it is an existential of s: the first row shows that being
  // existential outweighs being listed.
  IdList *ids = IdListCons(static_cast<uint32_t>(Id("listed")),
                           IdListCons(static_cast<uint32_t>(Id("e")), nullptr));
  struct Row {
    const char *name;
    int32_t id;
    bool want;
  };
  const Row rows[] = {
      {"existential, even when listed", Id("e"), false},
      {"listed", Id("listed"), true},
      {"given", Id("giv"), true},
      {"no such variable", 999999, false},
      {"extern symbol", ext->id, true},
      {"address of a global", global->addr_id, true},
      {"address of a local bound to it", local->addr_id, true},
      {"address of a local bound elsewhere", other->addr_id, false},
      {"a free variable", Id("free"), false},
  };
  // The rows share one state and one id list, so the order in which they run does not matter.
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(NamedAssertionSymbolAvailable(r.id, s, ids, &env), r.want);
  }
  IdListFree(ids);
  AssertionFree(s);
}

TEST_F(NamedAssertionTest, ValuesAreRewrittenThroughTheRecordedEqualities) {
  // Recorded: exists e f, e == x + 1 && y == f. The reference sees x and y.
  Assertion *recorded = AssertionNew();
  DeclareIn(&recorded->exist_list, "e");
  DeclareIn(&recorded->exist_list, "f");
  // This equality has its existential on the left and the next one on the right, so both
  // directions must work: e becomes x + 1 and f becomes y.
  AssertionAddProp(recorded, Eq(V("e"), Add(V("x"), C(1))));
  AssertionAddProp(recorded, Eq(V("y"), V("f")));
  NamedAssertionRef ref{};
  ref.ids = IdListCons(static_cast<uint32_t>(Id("x")),
                       IdListCons(static_cast<uint32_t>(Id("y")), nullptr));
  // The one referring state is empty, so x and y count as available only through ref.ids.
  ref.states = States({AssertionNew()});
  // The value is handed over with the call; the test frees only what comes back. For e + f that is
  // (x + 1) + y.
  ExprVal *got = NamedAssertionCheckValue(Add(V("e"), V("f")), recorded, &ref, "inv", &env);
  ExprPtr want(Add(Add(V("x"), C(1)), V("y")));
  EXPECT_EQ(D(got), D(want.get()));
  ExprValFree(got);
  AssertionListFree(ref.states);
  IdListFree(ref.ids);
  AssertionFree(recorded);
}

TEST_F(NamedAssertionTest, EqualitiesAreSolvedWhateverTheirOrder) {
  // Recorded: exists e f g, e == f + x && g == e + 1 && f == 2. Neither e
  // nor g has a usable side until f is fixed by the last equality.
  Assertion *recorded = AssertionNew();
  DeclareIn(&recorded->exist_list, "e");
  DeclareIn(&recorded->exist_list, "f");
  DeclareIn(&recorded->exist_list, "g");
  // The order is the worst one for a single pass: e needs f, g needs e, and f is settled last.
  AssertionAddProp(recorded, Eq(V("e"), Add(V("f"), V("x"))));
  AssertionAddProp(recorded, Eq(V("g"), Add(V("e"), C(1))));
  AssertionAddProp(recorded, Eq(V("f"), C(2)));
  NamedAssertionRef ref{};
  ref.ids = IdListCons(static_cast<uint32_t>(Id("x")), nullptr);
  ref.states = States({AssertionNew()});
  ExprVal *got = NamedAssertionCheckValue(V("g"), recorded, &ref, "inv", &env);
  // Substitution keeps the shape of each recorded side: g becomes e + 1, then (f + x) + 1, then (2
  // + x) + 1. The constants are not gathered into 3.
  ExprPtr want(Add(Add(C(2), V("x")), C(1)));
  EXPECT_EQ(D(got), D(want.get()));
  ExprValFree(got);
  AssertionListFree(ref.states);
  IdListFree(ref.ids);
  AssertionFree(recorded);
}

TEST_F(NamedAssertionTest, TablesLeaveWithTheirLevel) {
  // Opens a level of its own, so that leaving it below takes only what this test recorded.
  EnvEnterEphemeralEnv(&env.ephemeral);
  AssertionListPtr states(States({State("s", 1)}));
  NamedAssertionRecord(&env.ephemeral->named_assertions, "inv", states.get(), &env);
  AddRef(env.ephemeral->named_assertions->entries, States({State("s", 1)}), C(4));
  // Leaving the level releases the table with its states and the reference, so the test must not
  // free it as well.
  EnvLeaveEphemeralEnv(&env.ephemeral);
  // Null is accepted, so a level that never recorded anything needs no special case.
  NamedAssertionTableFree(nullptr);
}

// A reference is evaluated in the recorded state by the executor; its
// witnesses are checked, and a constant needs none.
TEST_F(NamedAssertionTest, EvaluatesInTheRecordedState) {
  NamedAssertionTable *table = nullptr;
  AssertionListPtr recorded(States({State("a", 1)}));
  NamedAssertionRecord(&table, "inv", recorded.get(), &env);
  Cexpr *e = Expr();
  // The same list serves as the recorded and the current states, so the specification "a" matches.
  // No ids are passed, since the constant 1 mentions no symbol.
  ExprVal *value = NamedAssertionResolve(table, "inv", e, recorded.get(), nullptr, &env);
  ExprVal *one = C(1);
  EXPECT_TRUE(ExprValEqual(value, one));
  ExprValFree(one);
  // The value and e are freed before the table, so the table must not still point to either of
  // them.
  ExprValFree(value);
  CexprFree(e);
  NamedAssertionTableFree(table);
}

using NamedAssertionDeathTest = NamedAssertionTest;

TEST_F(NamedAssertionDeathTest, Failures) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  // EXPECT_EXIT runs each case in a child process. What a case allocates or changes in env is gone
  // with it, so the cases need no cleanup and cannot affect one another.
  const Case cases[] = {
      {"pre recorded twice",
       [&] {
         NamedAssertionTable *table = nullptr;
         AssertionListPtr states(States({State("s", 1)}));
         NamedAssertionRecord(&table, "pre", states.get(), &env);
         NamedAssertionRecord(&table, "pre", states.get(), &env);
       },
       "`pre' is reserved for the function entry assertion"},
      {"state without specification",
       [&] {
         NamedAssertionTable *table = nullptr;
         AssertionListPtr states(States({State(nullptr, 1)}));
         NamedAssertionRecord(&table, "inv", states.get(), &env);
       },
       "named assertion has no specification identity"},
      {"earlier reference is evaluated in the new state",
       [&] {
         // The stored value is 4, but the expression gives 1 in the state recorded second, so the
         // second recording has to stop.
         NamedAssertionTable *table = nullptr;
         AssertionListPtr states(States({State("s", 1)}));
         NamedAssertionRecord(&table, "inv", states.get(), &env);
         AddRef(table->entries, States({State("s", 1)}), C(4));
         NamedAssertionRecord(&table, "inv", states.get(), &env);
       },
       "expression has different values in named assertion `inv'"},
      {"earlier reference across specifications",
       [&] {
         NamedAssertionTable *table = nullptr;
         AssertionListPtr states(States({State("s", 1)}));
         NamedAssertionRecord(&table, "inv", states.get(), &env);
         // The reference's own states belong to both "s" and "t", so there is no single
         // specification to compare with the new state.
         AddRef(table->entries, States({State("s", 1), State("t", 1)}), C(4));
         NamedAssertionRecord(&table, "inv", states.get(), &env);
       },
       "named assertion reference is ambiguous across function specifications"},
      {"no such name",
       [&] {
         AssertionListPtr states(States({State("s", 1)}));
         Cexpr *e = Expr();
         NamedAssertionResolve(nullptr, "inv", e, states.get(), nullptr, &env);
       },
       "No such named assertion `inv'"},
      {"reference without states",
       [&] {
         // The table is null here too, as in the case before, yet the message is about the missing
         // states: they are checked before the name is looked up.
         Cexpr *e = Expr();
         NamedAssertionResolve(nullptr, "inv", e, nullptr, nullptr, &env);
       },
       "named assertion reference requires a current specification"},
      {"reference across specifications",
       [&] {
         // Again a null table: mixed specifications are also reported ahead of an unknown name.
         AssertionListPtr states(States({State("s", 1), State("t", 1)}));
         Cexpr *e = Expr();
         NamedAssertionResolve(nullptr, "inv", e, states.get(), nullptr, &env);
       },
       "named assertion reference is ambiguous across function specifications"},
      {"no branch of the current specification",
       [&] {
         // The name is found this time, but its only state belongs to "a" while the reference
         // comes from "b".
         NamedAssertionTable *table = nullptr;
         AssertionListPtr recorded(States({State("a", 1)}));
         NamedAssertionRecord(&table, "inv", recorded.get(), &env);
         AssertionListPtr states(States({State("b", 1)}));
         Cexpr *e = Expr();
         NamedAssertionResolve(table, "inv", e, states.get(), nullptr, &env);
       },
       "named assertion `inv' has no branch in the current specification"},
      {"no value",
       [&] {
         NamedAssertionRef ref{};
         AssertionPtr r(AssertionNew());
         NamedAssertionCheckValue(nullptr, r.get(), &ref, "inv", &env);
       },
       "named assertion `inv' has no expression value"},
      {"value on an existential left over",
       [&] {
         // e == f names two existentials: neither may replace the other.
         AssertionPtr r(AssertionNew());
         DeclareIn(&r->exist_list, "e");
         DeclareIn(&r->exist_list, "f");
         AssertionAddProp(r.get(), Eq(V("e"), V("f")));
         // An empty reference is enough, because the leftover existential is reported without any
         // states or ids to consult.
         NamedAssertionRef ref{};
         NamedAssertionCheckValue(V("e"), r.get(), &ref, "inv", &env);
       },
       "reference to `inv' depends on an assertion-local existential"},
      {"existentials that fix only each other",
       [&] {
         // e == f + 1 && f == e + 1: each waits on the other, none is fixed.
         AssertionPtr r(AssertionNew());
         DeclareIn(&r->exist_list, "e");
         DeclareIn(&r->exist_list, "f");
         AssertionAddProp(r.get(), Eq(V("e"), Add(V("f"), C(1))));
         AssertionAddProp(r.get(), Eq(V("f"), Add(V("e"), C(1))));
         NamedAssertionRef ref{};
         NamedAssertionCheckValue(V("e"), r.get(), &ref, "inv", &env);
       },
       "reference to `inv' depends on an assertion-local existential"},
      {"value on a symbol the reference lacks",
       [&] {
         AssertionPtr r(AssertionNew());
         NamedAssertionRef ref{};
         // x is not an existential of the recorded state, so it passes that check and fails on
         // availability: the empty state and the empty id list both lack it.
         ref.states = States({AssertionNew()});
         NamedAssertionCheckValue(V("x"), r.get(), &ref, "inv", &env);
       },
       "reference to `inv' depends on a symbol unavailable in the current state"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The child must exit with code 1, and the message is a regular expression searched for in its
    // error output, so part of the text is enough.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
