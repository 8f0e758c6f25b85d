// Witness records and sets: solve results, set merging, print caches and
// their item lists, the printable copy, and the paths that stop in an
// operation not yet available.
#include "SymExec/SymExec/Witness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/format_dispatch.h"
#include "assertions/inner_format.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "smt/entail.h"
#include "tests/assertions/logic_fixture.h"

namespace {

// Builders for the states, conditions and scopes that the tests feed to the witness constructors.
// In general a witness takes over the states and lists it is given, so a test frees the witness
// and not the pieces; where a function copies instead, as EntailWitAdd does with its sources and
// targets, the test frees its own.
class WitnessTest : public LogicEnvTest {
 protected:
  // x = 1 with existential y, and the Prop p(y).
  Assertion *State(const std::string &x, const std::string &exist) {
    // With an empty `exist` the state is just x = 1, without p and without a binder. Otherwise one
    // name serves for the variable in p and for the binder, which is what binds that variable.
    Assertion *a = AssertionNew();
    AssertionAddProp(a, Eq(V(x), C(1)));
    if (!exist.empty()) {
      AssertionAddProp(a, Pred("p", {V(exist)}));
      DeclareIn(&a->exist_list, exist);
    }
    return a;
  }
  PropList *Conds(std::initializer_list<Prop *> props) {
    PropList *list = PropListEmpty();
    // Each Prop is wrapped in a list of its own and joined at the end, so the conditions keep the
    // order written; no arguments give the empty list.
    for (Prop *p : props) list = PropListConcat(list, PropListPrepend(p, PropListEmpty()));
    return list;
  }
  static StringList *Scopes(std::initializer_list<const char *> names) {
    StringList *list = StringListNew();
    // The names are copied to the heap because the list is later freed together with them; a
    // string literal cannot be freed.
    for (const char *n : names) list = StringListAppend(xstrdup(n), list);
    return list;
  }
  std::vector<int32_t> ExistIds(Assertion *a) {
    std::vector<int32_t> ids;
    for (size_t i = 0; i < BinderGroupSize(&a->exist_list); i++) {
      ids.push_back(BinderGroupAt(&a->exist_list, i)->id);
    }
    return ids;
  }
  bool Named(PrintNameMap *map, const std::string &name) {
    int found = 0;
    // The flag tells whether the name is present, whatever value is stored for it, so the returned
    // value is not needed.
    HashMapFind(map->names, IntToHashKey(Id(name)), &found);
    return found != 0;
  }
};
using WitnessDeathTest = WitnessTest;

// The verifier's setting when nothing prints the obligations' states, for
// one scope.
struct UnprintedStates {
  // The destructor sets the flag to 1 and does not bring back its earlier value. The tests thus
  // take 1 as the normal state, and two of these must not be nested: the end of the inner one
  // would switch printing on again too early.
  UnprintedStates() { ParasWitnessStatesPrinted = 0; }
  ~UnprintedStates() { ParasWitnessStatesPrinted = 1; }
};

// Works on a witness type with `next` and `location`. The tests set a different line through
// SetCurrentLocation before making each witness, so the lines show the order of the records.
// FuncCallWit keeps a bare `line` and is read by hand instead.
template <typename W>
std::vector<int32_t> Lines(W *list) {
  std::vector<int32_t> lines;
  for (W *w = list; w != nullptr; w = w->next) lines.push_back(w->location->line);
  return lines;
}

TEST_F(WitnessTest, SolveResultAbsorbMapping) {
  struct Case {
    const char *name;
    bool source_mapping;
    bool destination;
    bool destination_mapping;
    bool same;  // the source is the destination
  };
  // Worked through for DestinationWithMapping: the source maps a to 5 and b to d + 1, the
  // destination maps c to a + b. Afterwards c is 5 + (d + 1), the destination has also taken the
  // entries for a and b, and the target has lost the binders a and b but keeps d.
  const Case cases[] = {
      {"NoSourceMapping", false, true, true, false},
      {"DestinationWithMapping", true, true, true, false},
      {"DestinationWithoutMapping", true, true, false, false},
      {"NoDestination", true, false, false, false},
      {"SourceIsDestination", true, true, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Assertion *target = AssertionNew();
    for (const char *n : {"a", "b", "d"}) DeclareIn(&target->exist_list, n);
    HashMap *from = nullptr;
    if (c.source_mapping) {
      from = SolveResultMappingNew();
      HashMapInsert(from, IntToHashKey(Id("a")), C(5));
      HashMapInsert(from, IntToHashKey(Id("b")), Add(V("d"), C(1)));
    }
    // The group is passed by value, so it is initialised again before the second result receives
    // it; each result then has a group of its own to free.
    BinderGroup none;
    BinderGroupInit(&none);
    SolveResult *source = SolveResultNew(nullptr, none, from, nullptr);
    SolveResult *dest = c.same ? source : nullptr;
    if (c.destination && !c.same) {
      HashMap *into = nullptr;
      if (c.destination_mapping) {
        into = SolveResultMappingNew();
        HashMapInsert(into, IntToHashKey(Id("c")), Add(V("a"), V("b")));
      }
      BinderGroupInit(&none);
      dest = SolveResultNew(nullptr, none, into, nullptr);
    }
    SolveResultAbsorbMapping(dest, source, target);
    if (c.same) {
      // Already absorbed: the binders leave the target, the mapping stays.
      EXPECT_EQ(ExistIds(target), std::vector<int32_t>{Id("d")});
      HashMap *map = source->exist_mapping;
      auto at = [&](const char *n) {
        return D(static_cast<ExprVal *>(HashMapFind(map, IntToHashKey(Id(n)), nullptr)));
      };
      EXPECT_EQ(map->count, 2u);
      EXPECT_EQ(at("a"), D(ExprPtr(C(5)).get()));
      EXPECT_EQ(at("b"), D(ExprPtr(Add(V("d"), C(1))).get()));
      SolveResultAbsorbMapping(source, source, nullptr);  // no target: nothing to do
      EXPECT_EQ(map->count, 2u);
    } else if (c.source_mapping) {
      // Binders leave the target whenever the source has a mapping, even with no destination or
      // one without a mapping. The source's mapping ends empty, so no entry belongs to both
      // results when they are freed.
      EXPECT_EQ(ExistIds(target), std::vector<int32_t>{Id("d")});
      EXPECT_EQ(source->exist_mapping->count, 0u);
    } else {
      EXPECT_EQ(ExistIds(target), (std::vector<int32_t>{Id("a"), Id("b"), Id("d")}));
    }
    if (!c.same && dest != nullptr && dest->exist_mapping != nullptr) {
      HashMap *into = dest->exist_mapping;
      auto at = [&](const char *n) {
        return D(static_cast<ExprVal *>(HashMapFind(into, IntToHashKey(Id(n)), nullptr)));
      };
      if (c.source_mapping) {
        EXPECT_EQ(into->count, 3u);
        ExprVal *want = Add(C(5), Add(V("d"), C(1)));
        EXPECT_EQ(at("c"), D(want));
        ExprValFree(want);
        EXPECT_EQ(at("a"), D(ExprPtr(C(5)).get()));
      } else {
        EXPECT_EQ(into->count, 1u);
      }
    }
    // In the SourceIsDestination case both names refer to one record, which must be freed once.
    if (!c.same) SolveResultFree(dest);
    SolveResultFree(source);
    AssertionFree(target);
  }
}

TEST_F(WitnessTest, SolveResultFreeAndShell) {
  // Every part is filled, so the one call to SolveResultFree has a residual, binders, a mapping
  // and a witness set to release. The second half starts with a fresh group, since this one went
  // with the result.
  BinderGroup binders;
  BinderGroupInit(&binders);
  DeclareIn(&binders, "a");
  HashMap *mapping = SolveResultMappingNew();
  HashMapInsert(mapping, IntToHashKey(Id("a")), C(3));
  WitnessSet *set = WitnessSetNew();
  set->safety = SafetyCheckerWitMake(State("x", "y"), Conds({Eq(V("x"), C(2))}), nullptr);
  SolveResultFree(SolveResultNew(State("x", ""), binders, mapping, set));
  SolveResultFree(nullptr);

  BinderGroupInit(&binders);
  DeclareIn(&binders, "b");
  mapping = SolveResultMappingNew();
  HashMapInsert(mapping, IntToHashKey(Id("b")), C(4));
  SolveResult *r = SolveResultNew(State("x", ""), binders, mapping, WitnessSetNew());
  // The two pointers are read out first because the record is gone after SolveResultFreeShell.
  // That call leaves the residual and the witnesses to the caller, who frees them next.
  Assertion *residual = r->residual;
  WitnessSet *witnesses = r->witnesses;
  SolveResultFreeShell(r);
  AssertionFree(residual);
  WitnessSetFree(witnesses);
}

TEST_F(WitnessTest, WitnessSetMerge) {
  // Adds one witness of each of six kinds per line and puts it in front of the earlier ones, so
  // the lines {2, 1} read 1, 2 from the head.
  auto set_of = [&](std::vector<int32_t> lines) {
    WitnessSet *set = WitnessSetNew();
    for (int32_t line : lines) {
      SetCurrentLocation("f.c", line, 1);
      // Filled caches too, so that freeing the set frees them.
      set->safety = SafetyCheckerWitNew(State("x", "y"), Conds({Eq(V("y"), C(2))}), set->safety,
                                        &env);
      set->entail = EntailWitMake(AssertionListPrepend(State("x", ""), nullptr), nullptr,
                                  Scopes({"arith"}), set->entail);
      set->which_implies = WhichImpliesWitMake(nullptr, nullptr, nullptr, set->which_implies);
      ReturnStateList *st = ReturnStateListPrepend(State("x", ""), nullptr, nullptr);
      set->return_check = ReturnCheckWitNew(st, nullptr, Scopes({"core"}), set->return_check);
      BinderGroup with;
      BinderGroupInit(&with);
      set->func_call =
          FuncCallWitNew(nullptr, nullptr, with, "spec", nullptr, nullptr, set->func_call);
      Assertion *pure = AssertionNew();
      AssertionAddProp(pure, Pred("r", {V("x")}));
      set->partial_solve = PartialSolveWitListConcat(
          PartialSolveWitNew(State("x", ""), State("x", "y"), AssertionNew(), pure, nullptr,
                             Scopes({"core"}), &env),
          set->partial_solve);
    }
    return set;
  };
  WitnessSet *a = set_of({2, 1});  // newest first: 1, 2
  WitnessSet *b = set_of({4, 3});
  // The first set takes over the records of the second, behind its own, and is returned. `b` is
  // used up by this and must not be touched or freed afterwards.
  WitnessSet *m = WitnessSetMerge(a, b);
  EXPECT_EQ(m, a);
  const std::vector<int32_t> want{1, 2, 3, 4};
  EXPECT_EQ(Lines(m->safety), want);
  EXPECT_EQ(Lines(m->entail), want);
  EXPECT_EQ(Lines(m->which_implies), want);
  EXPECT_EQ(Lines(m->return_check), want);
  EXPECT_EQ(Lines(m->partial_solve), want);
  std::vector<int32_t> calls;
  for (FuncCallWit *w = m->func_call; w != nullptr; w = w->next) calls.push_back(w->line);
  EXPECT_EQ(calls, want);

  // Linking a list to its own end would make a cycle, so merging a set with itself has to be
  // recognised. With a null on one side the other set comes back as it is.
  EXPECT_EQ(WitnessSetMerge(m, m), m);  // into itself: unchanged
  EXPECT_EQ(Lines(m->safety), want);
  EXPECT_EQ(WitnessSetMerge(m, nullptr), m);
  WitnessSet *c = WitnessSetNew();
  EXPECT_EQ(WitnessSetMerge(nullptr, c), c);
  EXPECT_EQ(WitnessSetMerge(nullptr, nullptr), nullptr);
  WitnessSet *empty = WitnessSetNew();
  EXPECT_EQ(WitnessSetMerge(c, empty), c);  // empty b: its record freed
  EXPECT_EQ(c->safety, nullptr);
  WitnessSetFree(c);
  EXPECT_EQ(WitnessSetAsmObligationCount(m), 0);
  EXPECT_EQ(WitnessSetAsmObligationCount(nullptr), 0);
  WitnessSetFree(m);
  WitnessSetFree(nullptr);
}

TEST_F(WitnessTest, SafetyCheckerWitNewFillsItsCache) {
  Assertion *state = State("x", "y");
  PropList *conds = Conds({PropNewCompare(PROP_GT, V("y"), V("z"))});
  std::string conds_text = DumpPropList(conds, &env);
  std::string state_text = D(state);
  SafetyCheckerWit *older = SafetyCheckerWitMake(State("x", ""), Conds({}), nullptr);
  SafetyCheckerWit *w = SafetyCheckerWitNew(state, conds, older, &env);
  EXPECT_EQ(w->next, older);
  EXPECT_EQ(w->assertion, state);
  EXPECT_EQ(w->target, conds);
  EXPECT_EQ(w->cache.result, 0);
  // Printing reads the witness's state itself: no second copy is kept.
  EXPECT_EQ(w->cache.source, state);
  EXPECT_EQ(D(w->cache.source), state_text);
  ASSERT_NE(w->cache.targets, nullptr);
  EXPECT_EQ(w->cache.targets->next, nullptr);
  Assertion *goal = w->cache.targets->assertion;
  // The goal holds a copy of the conditions, a separate list with the same text, so the witness's
  // `target` and its cache do not share nodes. The goal has no binders and no cells, just what is
  // to be proved.
  EXPECT_NE(goal->prop_list, conds);
  EXPECT_EQ(DumpPropList(goal->prop_list, &env), conds_text);
  EXPECT_TRUE(ExistIds(goal).empty());
  EXPECT_EQ(goal->sep_list, nullptr);
  // z occurs only in the condition, so finding all three names shows that the map covers the state
  // and the goal.
  for (const char *n : {"x", "y", "z"}) EXPECT_TRUE(Named(w->cache.names, n)) << n;
  SafetyCheckerWitListFree(w);
}

// An expression appends one witness per operator: the end is sought from
// where the last append linked, and prepends and merges in between keep the
// order whole.
TEST_F(WitnessTest, AppendSafetyKeepsOrderAcrossPrependsAndMerges) {
  auto wit = [&](int32_t line) {
    SetCurrentLocation("f.c", line, 1);
    return SafetyCheckerWitMake(nullptr, Conds({}), nullptr);
  };
  WitnessSet *set = WitnessSetNew();
  WitnessSetAppendSafety(set, wit(2));
  WitnessSetAppendSafety(set, wit(3));
  // This goes round WitnessSetAppendSafety and changes the head directly. The remembered end must
  // still serve the next append, as a new head does not move the tail.
  SafetyCheckerWit *front = wit(1);
  front->next = set->safety;
  set->safety = front;
  WitnessSetAppendSafety(set, wit(4));
  WitnessSet *more = WitnessSetNew();
  WitnessSetAppendSafety(more, wit(5));
  WitnessSetAppendSafety(more, wit(6));
  // After the merge the tail is 6, a record that was appended to the other set. Linking 7 straight
  // behind 4, the old end of `set`, would lose 5 and 6.
  set = WitnessSetMerge(set, more);
  WitnessSetAppendSafety(set, wit(7));
  EXPECT_EQ(Lines(set->safety), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  WitnessSet *fresh = WitnessSetNew();
  WitnessSetAppendSafety(fresh, wit(8));
  EXPECT_EQ(Lines(fresh->safety), (std::vector<int32_t>{8}));
  WitnessSetFree(fresh);
  WitnessSetFree(set);
}

// A function's set takes each statement's witnesses at its end and each
// condition's in front of it (the condition's set first, the function's
// second): the end is sought from where either set last left it, and the
// order stays whole.
TEST_F(WitnessTest, MergeKeepsOrderWithTheGrowingSetOnEitherSide) {
  auto one = [&](std::vector<int32_t> lines) {
    WitnessSet *set = WitnessSetNew();
    for (int32_t line : lines) {
      SetCurrentLocation("f.c", line, 1);
      WitnessSetAppendSafety(set, SafetyCheckerWitMake(nullptr, Conds({}), nullptr));
    }
    return set;
  };
  // The order grows as follows: 3; 3 4; 2 3 4; 2 3 4 5; then 1 is put in front by hand; 6 and 7
  // come as a set that is itself a merge; an empty set in front changes nothing; 0 goes to the
  // front, and 8, 9 and 10 to the end.
  WitnessSet *set = one({3});
  set = WitnessSetMerge(set, one({4}));
  // The growing set is the second argument here, so its record is given up and the first one
  // survives. The result must be assigned back, or the test would go on using a set that no longer
  // exists.
  set = WitnessSetMerge(one({2}), set);
  set = WitnessSetMerge(set, one({5}));
  SetCurrentLocation("f.c", 1, 1);
  set->safety = SafetyCheckerWitMake(nullptr, Conds({}), set->safety);
  set = WitnessSetMerge(set, WitnessSetMerge(one({6}), one({7})));
  set = WitnessSetMerge(one({}), set);
  set = WitnessSetMerge(one({0}), set);
  set = WitnessSetMerge(set, one({8, 9}));
  set = WitnessSetMerge(set, one({10}));
  EXPECT_EQ(Lines(set->safety), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  WitnessSetFree(set);
}

// With nothing to print the states, a witness over a literal's range keeps
// no copy of the path and no print cache; one that needs the facts keeps
// them. Printed, every witness keeps its copy and its names.
TEST_F(WitnessTest, SafetyWitnessOverStateCopiesOnlyWhatIsRead) {
  Assertion *state = State("x", "");
  // Lambdas, because each witness takes over the list it gets. `closed` is 0 <= 5, true whatever
  // the state says; `open` is x <= 5 and needs the state's x = 1.
  auto closed = [&] { return Conds({PropNewCompare(PROP_LE, C(0), C(5))}); };
  auto open = [&] { return Conds({PropNewCompare(PROP_LE, V("x"), C(5))}); };
  SafetyCheckerWit *held = nullptr;
  {
    UnprintedStates unprinted;
    SafetyCheckerWit *bare = SafetyCheckerWitOver(state, closed(), nullptr, &env);
    EXPECT_EQ(bare->assertion, nullptr);
    EXPECT_EQ(bare->cache.names, nullptr);
    EXPECT_EQ(bare->cache.result, 1);  // settled: its check asks nothing again
    held = SafetyCheckerWitOver(state, open(), bare, &env);
    EXPECT_EQ(held->cache.names, nullptr);
    EXPECT_EQ(held->cache.result, 0);
  }
  // The copy is a separate object with the same text, so the caller keeps its own state and frees
  // it at the end of the test.
  ASSERT_NE(held->assertion, nullptr);
  EXPECT_NE(held->assertion, state);
  EXPECT_EQ(D(held->assertion), D(state));
  // The same closed condition as for the first witness, now with printing on: a literal goal no
  // longer spares the copy or the names. The list runs printed, held, bare, and one call frees all
  // three.
  SafetyCheckerWit *printed = SafetyCheckerWitOver(state, closed(), held, &env);
  ASSERT_NE(printed->assertion, nullptr);
  EXPECT_EQ(D(printed->assertion), D(state));
  EXPECT_NE(printed->cache.names, nullptr);
  SafetyCheckerWitListFree(printed);
  AssertionFree(state);
}

TEST_F(WitnessDeathTest, SafetyCheckerWitPreparedTwice) {
  // EXPECT_EXIT runs the statement in a child process, so the witness needs no freeing.
  // SafetyCheckerWitNew has already filled the cache, hence the explicit second call must stop
  // with status 1.
  EXPECT_EXIT(
      {
        SafetyCheckerWit *w = SafetyCheckerWitNew(State("x", "y"), Conds({}), nullptr, &env);
        SafetyCheckerWitGetPrinting(w, &env);
      },
      testing::ExitedWithCode(1), "SafetyCheckerWitGetPrinting called on a prepared cache");
}

TEST_F(WitnessTest, AssertionListRemoveExistsOf) {
  Assertion *source = State("x", "y");
  DeclareIn(&source->exist_list, "z");
  Assertion *t1 = State("x", "y");
  DeclareIn(&t1->exist_list, "w");
  Assertion *t2 = State("x", "z");
  // Prepending to null starts the list and appending puts t2 behind t1; appending null then
  // changes nothing. The source binds y and z, so t1 with y and w keeps w, and t2 with z keeps
  // none.
  AssertionList *list = AssertionListAppend(t2, AssertionListPrepend(t1, nullptr));
  list = AssertionListAppend(nullptr, list);
  AssertionListRemoveExistsOf(source, list);
  EXPECT_EQ(ExistIds(t1), std::vector<int32_t>{Id("w")});
  EXPECT_TRUE(ExistIds(t2).empty());
  EXPECT_EQ(ExistIds(source).size(), 2u);
  AssertionListRemoveExistsOf(nullptr, list);
  AssertionFree(source);
  AssertionListFree(list);
}

TEST_F(WitnessTest, EntailWitAdd) {
  // Two sources against one target give two print items, each with its own copy of the target,
  // pruned against its one source. So y goes from the first item, whose source binds y, and stays
  // in the second, whose source binds w.
  AssertionList *sources = AssertionListAppend(State("x", "w"), AssertionListPrepend(State("x", "y"), nullptr));
  Assertion *target = State("x", "y");
  DeclareIn(&target->exist_list, "z");  // no longer occurs: pruned
  AssertionList *targets = AssertionListPrepend(target, nullptr);
  EntailWit *older = EntailWitMake(nullptr, nullptr, nullptr, nullptr);

  // No sources: the scopes are freed and the list comes back unchanged.
  EXPECT_EQ(EntailWitAdd(nullptr, targets, Scopes({"core"}), &env, older, 0), older);

  SetCurrentLocation("g.c", 7, 3);
  StringList *scopes = Scopes({"arith"});
  // The witness takes over `scopes` itself but copies the sources, which is why the test still
  // frees its own two lists at the end.
  EntailWit *w = EntailWitAdd(sources, targets, scopes, &env, older, 0);
  EXPECT_EQ(w->next, older);
  EXPECT_EQ(w->location->line, 7);
  EXPECT_EQ(w->scopes, scopes);
  EXPECT_NE(w->sources, sources);
  EXPECT_EQ(w->all_proved, 0);
  ASSERT_EQ(WitnessPrintItemListCount(w->cache), 2);
  WitnessPrintItem *first = w->cache->head;
  WitnessPrintItem *second = first->next;
  EXPECT_EQ(first->subst_text, nullptr);
  EXPECT_EQ(first->result, 0);
  EXPECT_EQ(ExistIds(first->source), std::vector<int32_t>{Id("y")});
  // y is existential in the first source: removed; z pruned as unused.
  EXPECT_TRUE(ExistIds(first->targets->assertion).empty());
  EXPECT_EQ(ExistIds(second->source), std::vector<int32_t>{Id("w")});
  EXPECT_EQ(ExistIds(second->targets->assertion), std::vector<int32_t>{Id("y")});
  EXPECT_TRUE(Named(first->names, "x"));
  EXPECT_TRUE(Named(first->names, "y"));
  EXPECT_EQ(w->cache->tail, second);
  // The caller's lists are untouched.
  EXPECT_EQ(ExistIds(target), (std::vector<int32_t>{Id("y"), Id("z")}));
  EntailWitListFree(w);
  AssertionListFree(sources);
  AssertionListFree(targets);
}

// With immediate checking on, a failing entailment stops the run inside
// EntailWitAdd, before the witness is stored; without a hook installed the
// check cannot pass for proved.
TEST_F(WitnessDeathTest, EntailWitAddChecksAtOnce) {
  struct Case {
    const char *name;
    bool hooks;
    const char *message;
  };
  // The first row installs a solver that returns null for every question, which counts as a failed
  // entailment. The second leaves the hooks unset, and this must stop the run too instead of being
  // passed over.
  const Case cases[] = {
      {"Unproved", true, "Entailment Check Failed"},
      {"NoHooks", false, "Hook is not installed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The switch and the hooks are set in the child process only, so they do not leak into other
    // tests. Should EntailWitAdd return, `stored` is printed and the statement ends without the
    // expected exit, which fails the test.
    EXPECT_EXIT(
        {
          ParasFullAuto = 1;
          if (c.hooks) {
            EntailSolveHook = [](Assertion *, Assertion *, const StringList *,
                                 SymbolEnv *) -> SolveResult * { return nullptr; };
            BranchReportSolveHook = EntailSolveHook;
            PropEntailHook = PropEntail;
          }
          AssertionList *sources = AssertionListPrepend(State("x", "y"), nullptr);
          AssertionList *targets = AssertionListPrepend(State("z", ""), nullptr);
          EntailWitAdd(sources, targets, Scopes({"arith"}), &env, nullptr, 0);
          fprintf(stderr, "stored\n");
        },
        testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(WitnessDeathTest, WhichImpliesWitGetPrintingMessages) {
  struct Case {
    const char *name;
    std::function<void(WhichImpliesWit *)> spoil;
    bool env;
    const char *message;
  };
  // WhichImpliesWitMake leaves a cache that is allocated, empty and not yet prepared. Each row
  // breaks one condition of that state, or withholds the targets or the environment, and names the
  // message expected for it.
  const Case cases[] = {
      {"NoCache",
       [](WhichImpliesWit *w) {
         WitnessPrintItemListFree(w->cache->list);
         free(w->cache);
         w->cache = nullptr;
       },
       true, "WhichImpliesWitGetPrinting requires an initialized witness"},
      {"NoCacheList",
       [](WhichImpliesWit *w) {
         WitnessPrintItemListFree(w->cache->list);
         w->cache->list = nullptr;
       },
       true, "WhichImpliesWitGetPrinting requires an initialized witness"},
      {"Prepared", [](WhichImpliesWit *w) { w->cache->prepared = 1; }, true,
       "WhichImpliesWitGetPrinting called on a prepared cache"},
      {"ItemInCache",
       [](WhichImpliesWit *w) {
         WitnessPrintItemListAppend(nullptr, nullptr, nullptr, 0, nullptr, w->cache->list);
       },
       true, "WhichImpliesWitGetPrinting requires an empty cache"},
      {"NoTargets",
       [](WhichImpliesWit *w) {
         AssertionListFree(w->targets);
         w->targets = nullptr;
       },
       true, "WhichImpliesWitGetPrinting requires post and env"},
      {"NoEnv", [](WhichImpliesWit *) {}, false,
       "WhichImpliesWitGetPrinting requires post and env"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          WhichImpliesWit *w =
              WhichImpliesWitMake(AssertionListPrepend(State("x", "y"), nullptr),
                                  AssertionListPrepend(State("x", ""), nullptr), nullptr, nullptr);
          c.spoil(w);
          WhichImpliesWitGetPrinting(w, c.env ? &env : nullptr);
        },
        testing::ExitedWithCode(1), c.message);
  }
  EXPECT_EXIT(WhichImpliesWitGetPrinting(nullptr, &env), testing::ExitedWithCode(1),
              "WhichImpliesWitGetPrinting requires an initialized witness");
  EXPECT_EXIT(
      {
        WhichImpliesWit *w = WhichImpliesWitNew(nullptr, nullptr, nullptr, nullptr, &env);
        WhichImpliesWitGetPrinting(w, &env);
      },
      testing::ExitedWithCode(1), "WhichImpliesWitGetPrinting called on a prepared cache");
}

TEST_F(WitnessTest, WhichImpliesWithoutSourcesIsPrepared) {
  WhichImpliesWit *older = WhichImpliesWitMake(nullptr, nullptr, nullptr, nullptr);
  // Without sources there is no pair to print, so the missing targets are no error here: the cache
  // is marked prepared with no items. The older witness came from WhichImpliesWitMake, which does
  // not prepare it.
  WhichImpliesWit *w = WhichImpliesWitNew(nullptr, nullptr, Scopes({"core"}), older, &env);
  EXPECT_EQ(w->next, older);
  EXPECT_EQ(w->cache->prepared, 1);
  EXPECT_EQ(WhichImpliesWitCount(w), 0);
  EXPECT_EQ(older->cache->prepared, 0);
  WhichImpliesWitListFree(w);
}

TEST_F(WitnessTest, ReturnCheckWitCollectWithoutState) {
  WitnessSet *set = WitnessSetNew();
  ReturnCheckWitCollect(nullptr, nullptr, &env, set);
  EXPECT_EQ(set->return_check, nullptr);
  WitnessSetFree(set);
}

TEST_F(WitnessDeathTest, ReturnCheckWitCollect) {
  struct Case {
    const char *name;
    uint32_t kind;
    const char *message;
  };
  // 7 is no known kind and must be refused by the tag check. The two real kinds get past it and
  // stop later, because no specification name came with the states.
  const Case cases[] = {
      {"Unexpected", 7, "ReturnCheckWitCollect: Unexpected pre state type"},
      {"Normal", NORMAL, "return state has no function specification name"},
      {"WithVal", WITH_VAL, "return state has no function specification name"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          SymState state;
          state.t = static_cast<SymStateKind>(c.kind);
          AssertionList *list = AssertionListPrepend(State("x", ""), nullptr);
          if (c.kind == WITH_VAL) {
            // The state is filled in the field that belongs to its tag: the assertions are wrapped
            // into return states for WITH_VAL and used directly otherwise.
            state.with_val = ReturnGroupNew(ReturnStateListFromAssertions(list, nullptr),
                                            nullptr, nullptr);
          } else {
            state.normal = list;
          }
          WitnessSet *set = WitnessSetNew();
          ReturnCheckWitCollect(&state, nullptr, &env, set);
        },
        testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(WitnessTest, FuncCallWitPostStates) {
  Assertion *frame = AssertionNew();
  AssertionAddProp(frame, Pred("f", {V("x")}));
  AssertionList *posts = AssertionListAppend(State("b", ""), AssertionListPrepend(State("a", ""), nullptr));
  BinderGroup with;
  BinderGroupInit(&with);
  DeclareIn(&with, "w");
  SetCurrentLocation("h.c", 12, 1);
  FuncCallWit *older = FuncCallWitNew(nullptr, nullptr, with, "other", nullptr, nullptr, nullptr);
  // The first group now belongs to `older`, so `with` is reset before it goes to the second
  // witness; the size check further down shows that `older` kept its binder.
  BinderGroupInit(&with);
  // Held in a std::string to have an address to compare with: the witness must keep a copy of the
  // name and not the caller's pointer.
  std::string name = "spec";
  FuncCallWit *w = FuncCallWitNew(nullptr, posts, with, name.c_str(), State("c", ""), frame, older);
  EXPECT_EQ(w->next, older);
  EXPECT_NE(w->spec_name, name.c_str());
  EXPECT_STREQ(w->spec_name, "spec");
  EXPECT_EQ(w->line, 12);
  EXPECT_EQ(w->flag, 0);
  EXPECT_EQ(BinderGroupSize(&older->with), 1u);

  // The expected text is the branch plus the frame: for `a` the Props a = 1 and f(x), in that
  // order, since the frame comes after the branch's own Props.
  auto expect = [&](const char *branch) {
    Assertion *a = State(branch, "");
    AssertionAddProp(a, Pred("f", {V("x")}));
    std::string text = D(a);
    AssertionFree(a);
    return text;
  };
  // The call builds new assertions, which the caller frees, and puts a copy of the frame into
  // each. That is why the states can be asked for again below.
  AssertionList *states = FuncCallWitPostStates(w);
  ASSERT_NE(states, nullptr);
  ASSERT_NE(states->next, nullptr);
  EXPECT_EQ(D(states->assertion), expect("a"));
  EXPECT_EQ(D(states->next->assertion), expect("b"));
  EXPECT_EQ(states->next->next, nullptr);
  EXPECT_EQ(D(w->frame), D(frame));  // the frame itself is kept
  AssertionListFree(states);

  states = FuncCallWitListPostStates(w);  // the older witness has no branches
  int n = 0;
  for (AssertionList *l = states; l != nullptr; l = l->next) n++;
  EXPECT_EQ(n, 2);
  AssertionListFree(states);
  EXPECT_EQ(FuncCallWitListPostStates(nullptr), nullptr);
  FuncCallWitListFree(w);
}

TEST_F(WitnessTest, PrintItemListOperations) {
  struct Case {
    const char *name;
    std::function<void(WitnessTest *)> run;
  };
  auto item = [this](WitnessTest *, const char *x) {
    return WitnessPrintItemNew(PrintNameMapNew(&env), State(x, ""),
                               AssertionListPrepend(State(x, "y"), nullptr), 0, xstrdup(x));
  };
  // Prints the labels from head to tail, then a bar and the tail's label: `abc|c` means three
  // items with the tail pointer on the last, and `|-` an empty list. This catches a link that was
  // changed without the tail.
  auto names = [](WitnessTest *t, WitnessPrintItemList *list) {
    std::string out;
    for (WitnessPrintItem *i = list->head; i != nullptr; i = i->next) out += i->subst_text;
    out += "|";
    out += list->tail == nullptr ? "-" : list->tail->subst_text;
    (void)t;
    return out;
  };
  const Case cases[] = {
      {"EmptyAndCount",
       [&](WitnessTest *) {
         EXPECT_TRUE(WitnessPrintItemListIsEmpty(nullptr));
         WitnessPrintItemList *l = WitnessPrintItemListNew();
         EXPECT_TRUE(WitnessPrintItemListIsEmpty(l));
         EXPECT_EQ(WitnessPrintItemListCount(l), 0);
         EXPECT_EQ(WitnessPrintItemListCount(nullptr), 0);
         WitnessPrintItemListFree(l);
       }},
      {"PrependAppend",
       [&](WitnessTest *t) {
         // Appending to a null list makes a new one and returns it; an existing list is changed in
         // place, so the later results need not be assigned.
         WitnessPrintItemList *l = WitnessPrintItemListAppendItem(item(t, "b"), nullptr);
         WitnessPrintItemListPrependItem(item(t, "a"), l);
         WitnessPrintItemListAppend(nullptr, nullptr, nullptr, 1, xstrdup("c"), l);
         WitnessPrintItemListPrepend(nullptr, nullptr, nullptr, 0, xstrdup("0"), l);
         EXPECT_EQ(names(t, l), "0abc|c");
         EXPECT_EQ(l->tail->result, 1);
         EXPECT_EQ(WitnessPrintItemListCount(l), 4);
         WitnessPrintItemListFree(l);
       }},
      {"RemoveByIdentity",
       [&](WitnessTest *t) {
         WitnessPrintItemList *l = WitnessPrintItemListAppendItem(item(t, "a"), nullptr);
         WitnessPrintItemListAppendItem(item(t, "b"), l);
         WitnessPrintItemListAppendItem(item(t, "c"), l);
         WitnessPrintItem *stranger = item(t, "c");
         WitnessPrintItemListRemove(l, stranger);  // equal but not in the list
         EXPECT_EQ(names(t, l), "abc|c");
         // Removing the tail moves the tail pointer back to the predecessor, removing the head
         // moves the head on, and removing the single item left clears both.
         WitnessPrintItemListRemove(l, l->tail);
         EXPECT_EQ(names(t, l), "ab|b");
         WitnessPrintItemListRemove(l, l->head);
         EXPECT_EQ(names(t, l), "b|b");
         WitnessPrintItemListRemove(l, l->head);
         EXPECT_EQ(names(t, l), "|-");
         EXPECT_EQ(l->head, nullptr);
         WitnessPrintItemFree(stranger);
         WitnessPrintItemListFree(l);
       }},
      {"Concat",
       [&](WitnessTest *t) {
         WitnessPrintItemList *a = WitnessPrintItemListAppendItem(item(t, "a"), nullptr);
         WitnessPrintItemList *b = WitnessPrintItemListAppendItem(item(t, "b"), nullptr);
         WitnessPrintItemListAppendItem(item(t, "c"), b);
         a = WitnessPrintItemListConcat(a, b);  // b's header freed
         EXPECT_EQ(names(t, a), "abc|c");
         a = WitnessPrintItemListConcat(a, WitnessPrintItemListNew());
         EXPECT_EQ(names(t, a), "abc|c");
         // With an empty first list its header is still the one kept, and the header of `a` is
         // given up, so `a` must not be used after this.
         WitnessPrintItemList *e = WitnessPrintItemListConcat(WitnessPrintItemListNew(), a);
         EXPECT_EQ(names(t, e), "abc|c");
         EXPECT_EQ(WitnessPrintItemListConcat(e, nullptr), e);
         EXPECT_EQ(WitnessPrintItemListConcat(nullptr, e), e);
         WitnessPrintItemListFree(e);
       }},
      {"Reverse",
       [&](WitnessTest *t) {
         WitnessPrintItemList *l = WitnessPrintItemListAppendItem(item(t, "a"), nullptr);
         WitnessPrintItemListAppendItem(item(t, "b"), l);
         WitnessPrintItemListAppendItem(item(t, "c"), l);
         // The reversal happens in place: `l` still names the list afterwards and is what gets
         // freed. The tail must now be the former head.
         EXPECT_EQ(names(t, WitnessPrintItemListReverse(l)), "cba|a");
         EXPECT_EQ(WitnessPrintItemListReverse(nullptr), nullptr);
         WitnessPrintItemListFree(l);
       }},
      {"DeepCopy",
       [&](WitnessTest *t) {
         // A null list is copied to an empty list, not to null, so the result has to be freed as
         // well.
         WitnessPrintItemList *none = WitnessPrintItemListDeepCopy(nullptr);
         ASSERT_NE(none, nullptr);
         EXPECT_TRUE(WitnessPrintItemListIsEmpty(none));
         WitnessPrintItemListFree(none);
         WitnessPrintItemList *l = WitnessPrintItemListAppendItem(item(t, "a"), nullptr);
         WitnessPrintItemListAppendItem(item(t, "b"), l);
         l->head->result = 1;
         WitnessPrintItemList *c = WitnessPrintItemListDeepCopy(l);
         EXPECT_EQ(names(t, c), "ab|b");
         EXPECT_EQ(c->head->result, 1);
         EXPECT_NE(c->head->subst_text, l->head->subst_text);
         EXPECT_NE(c->head->source, l->head->source);
         EXPECT_NE(c->head->names, l->head->names);
         EXPECT_EQ(D(c->head->source), D(l->head->source));
         // A single item is copied without its successor, though `l->head` has one.
         WitnessPrintItem *one = WitnessPrintItemCopy(l->head);
         EXPECT_EQ(one->next, nullptr);
         EXPECT_STREQ(one->subst_text, "a");
         WitnessPrintItemFree(one);
         WitnessPrintItemListFree(l);
         WitnessPrintItemListFree(c);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.run(this);
  }
}

TEST_F(WitnessTest, InstValueByTag) {
  InstValue *e = InstValueOfExprVal(Add(V("x"), C(1)));
  EXPECT_EQ(e->tag, INST_VALUE_EXPR);
  InstValue *t = InstValueOfPolyType(TListOf(TZ()));
  EXPECT_EQ(t->tag, INST_VALUE_TYPE);
  // The prefill map releases its values through InstValueFree.
  HashMap *map = HashMapNew(IntKeyHash, IntKeyEqual, IntKeyNoFree, InstValueFree);
  HashMapInsert(map, IntToHashKey(1), e);
  HashMapInsert(map, IntToHashKey(2), t);
  HashMapFree(map);
  InstValueFree(nullptr);
  EXPECT_EQ(kInstValueListEmpty, nullptr);
  // The pair just holds the two addresses, here of stack variables, so it is released with a plain
  // free and nothing behind it is touched.
  int a = 0, b = 0;
  InstPair *p = InstPairNew(&a, &b);
  EXPECT_EQ(p->first, &a);
  EXPECT_EQ(p->second, &b);
  free(p);
}

TEST_F(WitnessTest, WitnessSetToPrintableOverSafetyWitnesses) {
  EXPECT_EQ(WitnessSetToPrintable(nullptr, &env), nullptr);
  WitnessSet *set = WitnessSetNew();
  SetCurrentLocation("s.c", 4, 2);
  set->safety = SafetyCheckerWitNew(State("x", "y"), Conds({PropNewCompare(PROP_GT, V("y"), C(0))}),
                                    set->safety, &env);
  SetCurrentLocation("s.c", 9, 5);
  set->safety = SafetyCheckerWitNew(State("z", ""), Conds({Eq(V("z"), C(2))}), set->safety, &env);
  set->safety->cache.result = 1;
  PrintableWitnessSet *p = WitnessSetToPrintable(set, &env);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->asm_obligations, 0);
  EXPECT_EQ(p->entail, nullptr);
  EXPECT_EQ(p->return_check, nullptr);
  EXPECT_EQ(p->which_implies, nullptr);
  EXPECT_EQ(p->partial_solve, nullptr);
  struct Want {
    int32_t line;
    int32_t column;
    int32_t result;
    const char *source;
    const char *target;
  };
  // Safety rows follow the set's list, newest first, so the one at 9:5 comes before the one at
  // 4:2. Sources print with their binders, goals as bare conditions.
  const Want want[] = {
      {9, 5, 1, "z == 1\n", "z == 2\n"},
      {4, 2, 0, "exists y,\n    x == 1 &&\n    p(y)\n", "y > 0\n"},
  };
  PrintableWitness *r = p->safety;
  for (const Want &w : want) {
    SCOPED_TRACE(w.line);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->location->file, "s.c");
    EXPECT_EQ(r->location->line, w.line);
    EXPECT_EQ(r->location->column, w.column);
    EXPECT_EQ(r->result, w.result);
    EXPECT_STREQ(r->source, w.source);
    EXPECT_STREQ(r->target, w.target);
    r = r->next;
  }
  EXPECT_EQ(r, nullptr);
  // Without texts: the same rows in the same order, both texts null.
  PrintableWitnessSet *bare = WitnessSetToPrintableResults(set, &env);
  r = bare->safety;
  for (const Want &w : want) {
    SCOPED_TRACE(w.line);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->location->line, w.line);
    EXPECT_EQ(r->result, w.result);
    EXPECT_EQ(r->source, nullptr);
    EXPECT_EQ(r->target, nullptr);
    r = r->next;
  }
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(WitnessSetToPrintableResults(nullptr, &env), nullptr);
  // Both printable sets are separate from the witness set, which still owns its records, so all
  // three are freed on their own.
  PrintableWitnessSetFree(bare);
  PrintableWitnessSetFree(p);
  PrintableWitnessSetFree(nullptr);
  WitnessSetFree(set);
}

TEST_F(WitnessTest, PrintableEntailmentsOldestFirst) {
  WitnessSet *set = WitnessSetNew();
  SetCurrentLocation("e.c", 1, 1);
  // A witness with two sources gives two rows with the same target, location and result. Setting
  // `all_proved` to 1 becomes result 1 in both; the second witness is left at 0.
  set->entail = EntailWitMake(AssertionListAppend(State("b", ""), AssertionListPrepend(State("a", ""), nullptr)),
                              AssertionListPrepend(State("t", ""), nullptr), nullptr, nullptr);
  set->entail->all_proved = 1;
  SetCurrentLocation("e.c", 2, 1);
  set->entail = EntailWitMake(AssertionListPrepend(State("c", ""), nullptr),
                              AssertionListPrepend(State("u", ""), nullptr), nullptr, set->entail);
  PrintableWitnessSet *p = WitnessSetToPrintable(set, &env);
  std::vector<std::string> got;
  // The set's list is newest first, yet the rows begin with the witness made first: for
  // entailments the order is turned round, unlike for the safety witnesses above.
  for (PrintableWitness *r = p->entail; r != nullptr; r = r->next) {
    got.push_back(std::to_string(r->location->line) + " " + std::to_string(r->result) + " " +
                  r->source + r->target);
  }
  const std::vector<std::string> want{"1 1 a == 1\nt == 1\n", "1 1 b == 1\nt == 1\n",
                                      "2 0 c == 1\nu == 1\n"};
  EXPECT_EQ(got, want);
  PrintableWitnessSetFree(p);
  WitnessSetFree(set);
}

class EliminateLocalTest : public WitnessTest {
 protected:
  // A branch whose local (program variable 1) lives at pa.
  Assertion *WithLocal(Sep *cell) {
    // The local's address is recorded under the key 1, and the cells built below lie at the same
    // `pa`, which ties a cell to the local. A null `cell` leaves the address without one.
    Assertion *a = AssertionNew();
    Insert(1, V("pa"), a->local_list);
    if (cell != nullptr) AssertionAddSep(a, cell);
    return a;
  }
  Sep *Cell(ExprVal *value) { return SepNewDataAt(V("pa"), NimbratypeInt(0), value); }
  Sep *Undef() { return SepNewUndefDataAt(V("pa"), NimbratypeInt(0)); }
  // The inner format's name of a variable.
  std::string VarText(const std::string &name) {
    // The printed name depends on the environment, so the expected texts ask for it instead of
    // spelling it out. ExprValToStrInner returns heap text, which is copied before it is freed.
    ExprVal *v = V(name);
    char *text = ExprValToStrInner(v, &env);
    std::string out = text;
    free(text);
    ExprValFree(v);
    return out;
  }
  static int Cells(const Assertion *a) {
    int n = 0;
    for (const SepList *l = a->sep_list; l != nullptr; l = l->next) n++;
    return n;
  }
};

TEST_F(EliminateLocalTest, Table) {
  // The cells are given as functions because each must be made fresh for its row: the assertion it
  // is added to owns and frees it.
  struct Case {
    const char *name;
    bool with_target;
    std::function<Sep *()> source_cell;
    std::function<Sep *()> target_cell;
    int source_cells;
    int target_cells;
    const char *text;
    const char *target_prop;  // the target's Prop after the step
  };
  // In ExistentialValue the source cell holds 5 and the target's holds the bound v, so v becomes
  // 5, both cells go, the Prop v > 0 turns into 5 > 0 and the substitution is returned as text.
  // When the values are equal already, the cells cancel without a substitution. Without targets
  // the source cell still goes, while a target that lacks the cell leaves it in place.
  const Case cases[] = {
      {"NoTargets", false, [this] { return Cell(C(5)); }, nullptr, 0, 0, "",
       ""},
      {"EqualValues", true, [this] { return Cell(C(5)); },
       [this] { return Cell(C(5)); }, 0, 0, "", "v > 0"},
      {"ExistentialValue", true, [this] { return Cell(C(5)); },
       [this] { return Cell(V("v")); }, 0, 0, "VAR -> 5\n", "5 > 0"},
      {"OtherValue", true, [this] { return Cell(C(5)); },
       [this] { return Cell(V("w")); }, 1, 1, "", "v > 0"},
      {"BothUndefined", true, [this] { return Undef(); },
       [this] { return Undef(); }, 0, 0, "", "v > 0"},
      {"KindsDiffer", true, [this] { return Undef(); },
       [this] { return Cell(C(5)); }, 1, 1, "", "v > 0"},
      {"TargetWithoutCell", true, [this] { return Cell(C(5)); },
       [] { return nullptr; }, 1, 0, "", "v > 0"},
      // A char claim is not settled by an int cell: nothing cancels.
      {"StorageTypesDiffer", true, [this] { return Cell(C(300)); },
       [this] { return SepNewDataAt(V("pa"), NimbratypeInt8(0), V("v")); }, 1, 1, "", "v > 0"},
      {"UndefinedStorageTypesDiffer", true, [this] { return Undef(); },
       [this] { return SepNewUndefDataAt(V("pa"), NimbratypeInt8(0)); }, 1, 1, "", "v > 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Assertion *source = WithLocal(c.source_cell());
    AssertionList *targets = nullptr;
    if (c.with_target) {
      Assertion *target = AssertionNew();
      Sep *cell = c.target_cell();
      if (cell != nullptr) AssertionAddSep(target, cell);
      AssertionAddProp(target, PropNewCompare(PROP_GT, V("v"), C(0)));
      // Only v is bound. In the OtherValue row w stays free, so no value may be chosen for it;
      // this alone sets that row apart from ExistentialValue.
      DeclareIn(&target->exist_list, "v");
      targets = AssertionListPrepend(target, nullptr);
    }
    // Starts as null, and the comparison below reads null as an empty text, so a row without a
    // substitution passes with either.
    char *text = nullptr;
    EliminateLocal(source, targets, &env, &text);
    EXPECT_EQ(Cells(source), c.source_cells);
    std::string want = c.text;
    if (want.rfind("VAR", 0) == 0) want.replace(0, 3, VarText("v"));
    EXPECT_EQ(std::string(text != nullptr ? text : ""), want);
    if (targets != nullptr) {
      EXPECT_EQ(Cells(targets->assertion), c.target_cells);
      char *props = PropListToUserStr(targets->assertion->prop_list, &env);
      EXPECT_EQ(std::string(props), std::string(c.target_prop) + "\n");
      free(props);
    }
    free(text);
    AssertionFree(source);
    AssertionListFree(targets);
  }
}

TEST_F(EliminateLocalTest, CoreScopesEliminateInTheCache) {
  AssertionList *sources = AssertionListPrepend(WithLocal(Cell(C(5))), nullptr);
  Assertion *target = AssertionNew();
  AssertionAddSep(target, Cell(V("v")));
  DeclareIn(&target->exist_list, "v");
  AssertionList *targets = AssertionListPrepend(target, nullptr);
  // The elimination runs on the copies in the cache: the item loses both cells and gets the text,
  // and the caller's target still has its cell.
  EntailWit *w = EntailWitAdd(sources, targets, Scopes({"core"}), &env, nullptr, 0);
  ASSERT_EQ(WitnessPrintItemListCount(w->cache), 1);
  const std::string text = VarText("v") + " -> 5\n";
  EXPECT_EQ(std::string(w->cache->head->subst_text), text);
  EXPECT_EQ(Cells(w->cache->head->source), 0);
  EXPECT_EQ(Cells(w->cache->head->targets->assertion), 0);
  // Once v no longer occurs it is dropped by the later pruning, not here.
  EXPECT_EQ(Cells(target), 1);
  EntailWitListFree(w);

  // This constructor takes over its lists, so it gets deep copies and the originals can be freed
  // below. It is given no scopes and still eliminates the local with the same text.
  WhichImpliesWit *wi = WhichImpliesWitNew(AssertionListDeepCopy(sources),
                                           AssertionListDeepCopy(targets), nullptr, nullptr, &env);
  EXPECT_EQ(wi->cache->prepared, 1);
  ASSERT_EQ(WhichImpliesWitCount(wi), 1);
  EXPECT_EQ(std::string(wi->cache->list->head->subst_text), text);
  WhichImpliesWitListFree(wi);
  AssertionListFree(sources);
  AssertionListFree(targets);
}

TEST_F(WitnessTest, PrintableWitnessRecords) {
  // The file name is on the heap so that it can be freed while the record lives; a record that
  // kept the pointer would then read freed memory.
  char *file = xstrdup("p.c");
  SourceLocation loc{file, 3, 1};
  std::string s = "src";
  PrintableWitness *a = PrintableWitnessNew(&loc, 1, s.c_str(), "tgt", nullptr);
  EXPECT_NE(a->location, &loc);
  // The copy's file name is pooled, not the caller's string.
  free(file);
  EXPECT_STREQ(a->location->file, "p.c");
  EXPECT_NE(a->source, s.c_str());
  EXPECT_STREQ(a->source, "src");
  PrintableWitness *b = PrintableWitnessNew(nullptr, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(PrintableWitnessListConcat(a, b), a);
  EXPECT_EQ(a->next, b);
  // Joining a list to itself changes nothing, since linking its tail to its head would make a
  // cycle. The one call at the end frees both records.
  EXPECT_EQ(PrintableWitnessListConcat(a, a), a);
  EXPECT_EQ(PrintableWitnessListConcat(nullptr, b), b);
  PrintableWitnessListFree(a);
}

}  // namespace

namespace {

TEST_F(WitnessTest, PartialSolveWitPairs) {
  struct Case {
    const char *name;
    bool pure_prop;
    bool binders;
    const char *first_target;
    const char *second_target;  // null: no second pair
  };
  // In each row the first pair's target is the target plus the frame: q(b) and f(x), under the
  // binder b if one is given. An empty pure part gives no second pair. With the pure part r(x),
  // the second pair repeats the first when there are binders and shows r(x) alone when there are
  // none.
  const Case cases[] = {
      {"EmptyPurePart", false, true, "exists b,\n    q(b) &&\n    f(x)\n", nullptr},
      {"BindersCopyTheFirstPair", true, true, "exists b,\n    q(b) &&\n    f(x)\n",
       "exists b,\n    q(b) &&\n    f(x)\n"},
      {"NoBindersUseThePurePart", true, false, "q(b) &&\nf(x)\n", "r(x)\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Assertion *target = AssertionNew();
    AssertionAddProp(target, Pred("q", {V("b")}));
    Assertion *frame = AssertionNew();
    AssertionAddProp(frame, Pred("f", {V("x")}));
    Assertion *pure = AssertionNew();
    if (c.pure_prop) AssertionAddProp(pure, Pred("r", {V("x")}));
    BinderGroup binders;
    BinderGroupInit(&binders);
    if (c.binders) DeclareIn(&binders, "b");
    SetCurrentLocation("ps.c", 5, 1);
    PartialSolveWit *w =
        PartialSolveWitNew(State("x", ""), target, frame, pure, &binders, Scopes({"core"}), &env);
    EXPECT_EQ(w->next, nullptr);
    EXPECT_EQ(w->target, target);
    EXPECT_EQ(BinderGroupSize(&w->binders), c.binders ? 1u : 0u);
    // The group was passed by pointer and copied, so the test frees its own; the size check before
    // this looks at the witness's copy.
    BinderGroupFree(&binders);
    char *first = AssertionListToUserStr(w->print_targets, &env);
    EXPECT_STREQ(first, c.first_target);
    free(first);
    EXPECT_TRUE(Named(w->names, "x"));
    WitnessSet *set = WitnessSetNew();
    set->partial_solve = w;
    PrintableWitnessSet *p = WitnessSetToPrintable(set, &env);
    ASSERT_NE(p->partial_solve, nullptr);
    EXPECT_STREQ(p->partial_solve->source, "x == 1\n");
    // The printable row shows the second pair when there is one and the first otherwise; the
    // source prints the same in both cases.
    if (c.second_target == nullptr) {
      EXPECT_EQ(w->pure_source, nullptr);
      EXPECT_STREQ(p->partial_solve->target, c.first_target);
    } else {
      ASSERT_NE(w->pure_source, nullptr);
      EXPECT_STREQ(p->partial_solve->target, c.second_target);
    }
    PrintableWitnessSetFree(p);
    WitnessSetFree(set);
  }
}

}  // namespace
