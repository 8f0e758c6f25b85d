// Entailments and specification derivations prepared for printing: which
// variables become binders, in which order and under which names, and the
// failures of mismatched or unbound specifications.
#include "SymExec/SymExec/WitnessDef/EntailmentContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "assertions/func_spec.h"
#include "assertions/spec_instance.h"
#include "common/list.h"
#include "common/memory.h"
#include "tests/assertions/logic_fixture.h"

namespace {

// Checks how assertions and pairs of specifications are turned into binders and print names, and
// how bad input ends the process. An entailment context takes a source, optional targets and an
// outer name map, and the tests read its binders, its map and its working copy of the source. For
// derivations, the fixture builds specifications with named variables and closes them before a
// context is made from the pair. Variables are matched by id, so a name has to be declared and
// used through the same Id. A context is freed before the map or specifications it was given.
class EntailmentContextTest : public LogicEnvTest {
 protected:
  // Registered as a plain atype, not a quantified one, so values of this type bring no type binder
  // with them.
  uint32_t record_type = 0;
  void SetUp() override {
    LogicEnvTest::SetUp();
    record_type = static_cast<uint32_t>(EnvAddAtype("rec", KindStar(), &env)->id);
  }
  void DeclareRecord(BinderGroup *group, const std::string &name) {
    BinderGroupAddTerm(group, Id(name), name.c_str(), CoreTypeNewFreeRef(record_type));
  }
  // "name" for value binders and "name:type" for type binders, in order.
  static std::vector<std::string> Binders(const BinderGroup *group) {
    std::vector<std::string> out;
    for (size_t i = 0; i < BinderGroupSize(group); ++i) {
      // The cast is needed because BinderGroupAt takes a non-const group; the binder is only read
      // here.
      const BinderDecl *d = BinderGroupAt(const_cast<BinderGroup *>(group), i);
      out.push_back(d->sort == BINDER_TYPE ? std::string(d->name) + ":type" : d->name);
    }
    return out;
  }
  std::string Printed(const PrintNameMap *map, int32_t id) {
    // A missing id becomes a visible text, so a failed lookup shows up as a mismatch and not as a
    // null dereference. The map itself must not be null, since the lookup exits on that.
    const PrintName *n = PrintNameMapFind(map, id);
    return n == nullptr ? "<none>" : PrintNameGetText(n);
  }

  // ---- Specifications: closed over With, parameters and the return value ----
  static FuncSpec *EmptySpec(const char *name) {
    FuncSpec *s = static_cast<FuncSpec *>(xmalloc(sizeof(FuncSpec)));
    // Clearing must come before the list initializers, which would otherwise be overwritten.
    // Fields not set later, such as the return binder of a void specification, stay zero.
    memset(static_cast<void *>(s), 0, sizeof(FuncSpec));
    ClosedBinderListInit(&s->type_binders);
    ClosedBinderListInit(&s->with_binders);
    ClosedBinderListInit(&s->param_binders);
    // The specification gets its own copy of the name, so callers can pass a literal.
    s->name = xstrdup(name);
    return s;
  }
  static void AddTerm(ClosedBinderList *list, const std::string &name) {
    ClosedBinder b{};
    // A closed binder is given a name and a type but no id; the ids are in the separate groups
    // that Spec fills.
    ClosedBinderInitTerm(&b, name.c_str(), CoreTypeNewFreeRef(kAtypeZ));
    ClosedBinderListAppend(list, b);
  }
  // A specification with Z-typed With variables and parameters, a Z return
  // value "ret" when returns is set, Require pre and Ensure post.
  FuncSpec *Spec(const std::vector<std::string> &with, const std::vector<std::string> &params,
                 bool returns, Prop *pre, Prop *post) {
    FuncSpec *s = EmptySpec("s");
    BinderGroup w, p, none;
    BinderGroupInit(&w);
    BinderGroupInit(&p);
    BinderGroupInit(&none);
    // Each variable is entered twice, by name in the closed list and by id in the group. One loop
    // does both, so the two stay in the same order.
    for (const std::string &v : with) {
      AddTerm(&s->with_binders, v);
      DeclareIn(&w, v);
    }
    // The count is a field of its own and would stay zero from EmptySpec if it were not set here.
    s->with_count = with.size();
    for (const std::string &v : params) {
      AddTerm(&s->param_binders, v);
      DeclareIn(&p, v);
    }
    // Without a return value the binder stays zeroed and the closing call below gets -1 as the id.
    if (returns) {
      ClosedBinder b{};
      ClosedBinderInitTerm(&b, "ret", CZ());
      SpecReturnInitValue(&s->post.ret, b);
    }
    // pre and post go into the assertions as passed, so each call to Spec is given newly built
    // propositions.
    Assertion *r = AssertionNew();
    AssertionAddProp(r, pre);
    s->require = AssertionListPrepend(r, nullptr);
    Assertion *e = AssertionNew();
    AssertionAddProp(e, post);
    s->post.ensure = AssertionListPrepend(e, nullptr);
    // Until this call the propositions refer to variables by id. The groups and the return id say
    // which of them belong to the specification; another variable, such as stray in the failure
    // cases, stays unbound and is reported when a context is prepared.
    FuncSpec *closed = FuncSpecCloseBinders(s, &none, &w, &p, returns ? Id("ret") : -1);
    BinderGroupFree(&w);
    BinderGroupFree(&p);
    return closed;
  }
};

using EntailmentContextDeathTest = EntailmentContextTest;
using Names = std::vector<std::string>;

TEST_F(EntailmentContextTest, BindersOfEntailments) {
  // Created outside the table because the type list case needs the id twice, in the type of l and
  // as the type binder.
  uint32_t tvar = static_cast<uint32_t>(EnvAddQuantifiedAtype("A", KindStar(), &env)->id);
  struct Case {
    const char *name;
    std::function<void(Assertion *source, AssertionList **targets)> build;
    Names binders;
  };
  std::vector<Case> cases = {
      {"an unused Z existential is no binder, an unused record existential is",
       [&](Assertion *s, AssertionList **) {
         // The equation mentions x and used. Neither z nor r is mentioned, so only their types
         // differ: Z lets z be dropped, rec keeps r. The context variable comes before the
         // existentials.
         DeclareIn(&s->context_binders, "x");
         DeclareIn(&s->exist_list, "z");
         DeclareIn(&s->exist_list, "used");
         DeclareRecord(&s->exist_list, "r");
         AssertionAddProp(s, Eq(V("x"), V("used")));
       },
       {"x", "used", "r"}},
      {"a variable declared only in a target's context group is bound",
       [&](Assertion *s, AssertionList **targets) {
         // The source never declares y, so its binder can only come from the target's group, and
         // it follows those of the source.
         DeclareIn(&s->context_binders, "x");
         AssertionAddProp(s, Eq(V("x"), C(1)));
         Assertion *t = AssertionNew();
         DeclareIn(&t->context_binders, "y");
         AssertionAddProp(t, Eq(V("y"), V("x")));
         *targets = AssertionListPrepend(t, nullptr);
       },
       {"x", "y"}},
      {"a GIVEN variable is taken from the source group",
       [&](Assertion *s, AssertionList **targets) {
         // Only the source declares g, while both sides mention it. The shared id gives one
         // binder, and the target needs no declaration of its own.
         DeclareIn(&s->given_vars, "g");
         AssertionAddProp(s, Eq(V("g"), C(1)));
         Assertion *t = AssertionNew();
         AssertionAddProp(t, Eq(V("g"), C(2)));
         *targets = AssertionListPrepend(t, nullptr);
       },
       {"g"}},
      {"type binder A before the value binder of type list A",
       [&](Assertion *s, AssertionList **) {
         // l is declared before A here, yet A is expected first, because the type of l refers to
         // it and a binder can only use names bound earlier.
         BinderGroupAddTerm(&s->context_binders, Id("l"), "l",
                            CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList),
                                           CoreTypeNewFreeRef(tvar)));
         BinderGroupAddType(&s->context_binders, static_cast<int32_t>(tvar), "A",
                            CoreKindNewStar());
         AssertionAddSep(s, SPred("S", {V("l")}));
         // The predicate name is a variable as well, so it needs a declaration and gets a binder
         // like l.
         DeclareIn(&s->context_binders, "S");
       },
       {"A:type", "l", "S"}},
      {"program addresses are never bound",
       [&](Assertion *s, AssertionList **) {
         ProgVar *pv = EnvNewProgVar(PROGVAR_GLOBAL, "gv", nullptr, &env);
         // Declared and mentioned, yet left out: the id is the address of a program variable. The
         // empty result also shows that this is not reported as undeclared.
         BinderGroupAddTerm(&s->context_binders, pv->addr_id, "gv_p", CZ());
         AssertionAddProp(s, Eq(ExprValNewVar(pv->addr_id), C(0)));
       },
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AssertionPtr source(AssertionNew());
    AssertionList *targets = nullptr;
    c.build(source.get(), &targets);
    // The owner is created after build, which may have replaced the null list. It releases the
    // targets at the end of the round, after the context has been freed.
    AssertionListPtr targets_owner(targets);
    PrintNameMap *outer = PrintNameMapNew(&env);
    EntailmentContext ctx;
    EntailmentContextInit(&ctx, source.get(), targets, 0, outer, &env);
    EXPECT_EQ(Binders(&ctx.binders), c.binders);
    // In the working copy the existentials have been turned into binders. Only the first case
    // declares existentials, which is why the next check looks at the start of the case name.
    EXPECT_EQ(BinderGroupSize(&ctx.source->exist_list), 0u);
    // The witness keeps its existentials: the context works on copies.
    EXPECT_EQ(BinderGroupSize(&source->exist_list) > 0,
              std::string(c.name).rfind("an unused", 0) == 0);
    EntailmentContextFree(&ctx);
    PrintNameMapFree(outer);
  }
}

TEST_F(EntailmentContextTest, OuterPreferredTextWins) {
  AssertionPtr source(AssertionNew());
  DeclareIn(&source->context_binders, "x");
  DeclareIn(&source->context_binders, "y");
  // Both variables are mentioned, so neither is pruned and both ask for a name.
  AssertionAddProp(source.get(), Eq(V("x"), V("y")));
  PrintNameMap *outer = PrintNameMapNew(&env);
  // The outer map wants x printed as "y". As x is declared before y, it takes that text first. The
  // text is a heap copy that the map takes over; the test frees only the map.
  PrintNameMapAdd(outer, PRINT_NAME_IDENTIFIER, xstrdup("y"), Id("x"));
  EntailmentContext ctx;
  EntailmentContextInit(&ctx, source.get(), nullptr, 0, outer, &env);
  EXPECT_EQ(Printed(ctx.map, Id("x")), "y");
  // y then asks for its own text, now taken, and is made unique.
  EXPECT_EQ(Printed(ctx.map, Id("y")), "y_2");
  EntailmentContextFree(&ctx);
  PrintNameMapFree(outer);
}

TEST_F(EntailmentContextTest, ContentAndDetach) {
  AssertionPtr source(AssertionNew());
  // The propositions contain no variables, so there are no binders to name and the null outer map
  // below is accepted.
  AssertionAddProp(source.get(), Eq(C(1), C(1)));
  AssertionAddProp(source.get(), Eq(C(2), C(2)));
  EntailmentContext ctx;
  EntailmentContextInit(&ctx, source.get(), nullptr, 0, nullptr, &env);
  EXPECT_TRUE(EntailmentContextHasContent(&ctx));
  EXPECT_EQ(ctx.prop_count, 2);
  // Detaching moves the propositions from the working source to ctx.props, so the source can be
  // used without them while the context still holds them.
  EntailmentContextDetachProps(&ctx);
  EXPECT_EQ(ctx.source->prop_list, nullptr);
  EXPECT_NE(ctx.props, nullptr);
  // Free gives the source its Props back before freeing it (LeakSanitizer).
  EntailmentContextFree(&ctx);
  // The pointers are cleared by Free, and the same ctx is initialized again below.
  EXPECT_EQ(ctx.source, nullptr);
  EXPECT_EQ(ctx.props, nullptr);

  AssertionPtr empty(AssertionNew());
  EntailmentContextInit(&ctx, empty.get(), nullptr, 0, nullptr, &env);
  EXPECT_FALSE(EntailmentContextHasContent(&ctx));
  EXPECT_FALSE(EntailmentContextHasContent(nullptr));
  EntailmentContextFree(&ctx);
  EntailmentContextFree(nullptr);
}

TEST_F(EntailmentContextTest, SpecificationDerivation) {
  // Target: With n, parameter p, pre p = n, post ret = n.
  // Source: With m (unused after pruning? no: used), parameter q, pre q = m, post ret = m.
  FuncSpec *target = Spec({"n", "unused"}, {"p"}, true, Eq(V("p"), V("n")), Eq(V("ret"), V("n")));
  // The parameters are called p and q on the two sides, so the equal ids checked below cannot come
  // from equal names.
  FuncSpec *source = Spec({"m"}, {"q"}, true, Eq(V("q"), V("m")), Eq(V("ret"), V("m")));
  SpecEntailmentContext ctx;
  SpecEntailmentContextInit(&ctx, source, target, "f_s_entail_t", &env);
  EXPECT_STREQ(ctx.name, "f_s_entail_t");
  // The context keeps the caller's pointer and not a copy, so both specifications are freed only
  // after it.
  EXPECT_EQ(ctx.source_spec, source);
  // The With variable of base type that nothing mentions is pruned.
  EXPECT_EQ(Binders(&ctx.target_binders), Names({"n", "p"}));
  // q is absent because it shares its id with p, which the target binders already cover. Only the
  // With variable remains for the source side.
  EXPECT_EQ(Binders(&ctx.source_binders), Names({"m"}));
  // Both instances speak of the same parameter and return value.
  ASSERT_EQ(BinderGroupSize(&ctx.source.param_group), 1u);
  EXPECT_EQ(BinderGroupAt(&ctx.source.param_group, 0)->id,
            BinderGroupAt(&ctx.target.param_group, 0)->id);
  EXPECT_EQ(BinderGroupAt(&ctx.source.return_group, 0)->id,
            BinderGroupAt(&ctx.target.return_group, 0)->id);
  // The return value is not among the binders of either side, but it still has an entry in the
  // name map.
  EXPECT_EQ(Printed(ctx.map, BinderGroupAt(&ctx.target.return_group, 0)->id), "ret");
  SpecEntailmentContextFree(&ctx);
  SpecEntailmentContextFree(nullptr);
  FuncSpecFree(target);
  FuncSpecFree(source);
}

TEST_F(EntailmentContextDeathTest, Failures) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  // Nothing is freed here: Init is expected to exit, and the specifications are built inside the
  // case, so they exist only in the child process.
  auto derive = [&](FuncSpec *source, FuncSpec *target) {
    SpecEntailmentContext ctx;
    SpecEntailmentContextInit(&ctx, source, target, "e", &env);
  };
  std::vector<Case> cases = {
      {"one against two parameters",
       [&] {
         derive(Spec({}, {"a"}, true, Eq(V("a"), C(0)), Eq(V("ret"), C(0))),
                Spec({}, {"a", "b"}, true, Eq(V("a"), V("b")), Eq(V("ret"), C(0))));
       },
       "function specs have mismatched parameter bindings"},
      {"value against void return",
       [&] {
         // The void side states its Ensure about the parameter a, since ret would be unbound
         // there.
         derive(Spec({}, {"a"}, true, Eq(V("a"), C(0)), Eq(V("ret"), C(0))),
                Spec({}, {"a"}, false, Eq(V("a"), C(0)), Eq(V("a"), C(0))));
       },
       "function specs disagree about the return binder"},
      {"unbound variable in the derived specification",
       [&] {
         // stray is neither a With variable nor a parameter. It sits in the second argument, the
         // target, and the message names that side; the next case puts it in the source. The id is
         // matched as digits because it depends on the environment.
         derive(Spec({}, {"a"}, false, Eq(V("a"), C(0)), Eq(V("a"), C(0))),
                Spec({}, {"a"}, false, Eq(V("a"), V("stray")), Eq(V("a"), C(0))));
       },
       "unbound variable [0-9]+ in target specification entailment"},
      {"unbound variable in the base specification",
       [&] {
         derive(Spec({}, {"a"}, false, Eq(V("a"), V("stray")), Eq(V("a"), C(0))),
                Spec({}, {"a"}, false, Eq(V("a"), C(0)), Eq(V("a"), C(0))));
       },
       "unbound variable [0-9]+ in source specification entailment"},
      {"null specification",
       [&] { derive(nullptr, nullptr); },
       "cannot prepare a specification entailment from null input"},
      {"null source assertion",
       [&] {
         // Only the null source is at fault here; null targets and a null map are accepted in
         // ContentAndDetach.
         EntailmentContext ctx;
         EntailmentContextInit(&ctx, nullptr, nullptr, 0, nullptr, &env);
       },
       "cannot initialize an entailment context from null input"},
      {"detach without a context",
       [&] { EntailmentContextDetachProps(nullptr); },
       "cannot detach propositions from an empty entailment context"},
      {"undeclared value binder",
       [&] {
         // The outer map is null here too, but the missing declaration is reported first, so
         // declarations are checked before names are looked up.
         AssertionPtr s(AssertionNew());
         AssertionAddProp(s.get(), Eq(V("nowhere"), C(0)));
         EntailmentContext ctx;
         EntailmentContextInit(&ctx, s.get(), nullptr, 0, nullptr, &env);
       },
       "VC has an undeclared value binder [0-9]+"},
      {"undeclared type binder",
       [&] {
         // The same assertion as in the type list case above, but without the type binder. S and l
         // are declared, so only the type can be reported.
         uint32_t t = static_cast<uint32_t>(EnvAddQuantifiedAtype("B", KindStar(), &env)->id);
         AssertionPtr s(AssertionNew());
         BinderGroupAddTerm(&s->context_binders, Id("l"), "l",
                            CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList),
                                           CoreTypeNewFreeRef(t)));
         AssertionAddSep(s.get(), SPred("S", {V("l")}));
         DeclareIn(&s->context_binders, "S");
         EntailmentContext ctx;
         EntailmentContextInit(&ctx, s.get(), nullptr, 0, nullptr, &env);
       },
       "VC has an undeclared type binder [0-9]+"},
      {"binders need an outer map",
       [&] {
         // x is declared, so this case passes the declaration checks and reaches the name lookup,
         // which does not accept a null map.
         AssertionPtr s(AssertionNew());
         DeclareIn(&s->context_binders, "x");
         AssertionAddProp(s.get(), Eq(V("x"), C(0)));
         EntailmentContext ctx;
         EntailmentContextInit(&ctx, s.get(), nullptr, 0, nullptr, &env);
       },
       "PrintNameMapFind: null mapping"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
