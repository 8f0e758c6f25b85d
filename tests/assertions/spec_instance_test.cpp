// Closing and instantiating function specifications: the index convention
// of a closed specification, opening and instantiating with fresh variables
// and atypes, shared contexts, return parts and SpecArgs.
#include "assertions/spec_instance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "assertions/nameless.h"
#include "common/memory.h"
#include "tests/assertions/logic_fixture.h"

namespace {

constexpr uint32_t kAtypeBool = 3;

// Adds builders for specifications on top of the logic environment. Most tests start from
// ClosedSpec, which is OpenSpec with its named variables turned into indices, so a change to
// OpenSpec must be carried into the expected dumps below.
class SpecInstanceTest : public LogicEnvTest {
 protected:
  // The atype that stands for type parameter A while the specification is open. ClosedSpec puts
  // its id in the type group, so that closing turns references to it into #0.
  uint32_t type_a = 0;

  // The base class must run first, because the atype is created in its env.
  void SetUp() override {
    LogicEnvTest::SetUp();
    type_a = static_cast<uint32_t>(EnvNewAnonymousAtype("A", KindStar(), &env.tables)->id);
  }

  // A specification with no binders, branches or return. Zeroing covers the fields that are not
  // set here, including the return part, whose zero state means that nothing is returned; the
  // three binder lists get their own initialiser.
  static FuncSpec *EmptySpec() {
    FuncSpec *s = static_cast<FuncSpec *>(xmalloc(sizeof(FuncSpec)));
    memset(static_cast<void *>(s), 0, sizeof(FuncSpec));
    ClosedBinderListInit(&s->type_binders);
    ClosedBinderListInit(&s->with_binders);
    ClosedBinderListInit(&s->param_binders);
    s->name = xstrdup("default");
    return s;
  }
  static void AddTerm(ClosedBinderList *list, const char *name, CoreType *type) {
    ClosedBinder b{};
    ClosedBinderInitTerm(&b, name, type);
    ClosedBinderListAppend(list, b);
  }
  static void ReturnValue(FuncSpec *s, const char *name, CoreType *type) {
    ClosedBinder b{};
    ClosedBinderInitTerm(&b, name, type);
    SpecReturnInitValue(&s->post.ret, b);
  }
  CoreType *ListA() { return CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), CoreTypeNewFreeRef(type_a)); }

  // The specification of the round trip, still open: type parameter A,
  // With x : list A, parameters p and n, a return value r, two Require
  // branches with existentials and two Ensure branches.
  FuncSpec *OpenSpec() {
    FuncSpec *s = EmptySpec();
    ClosedBinder t{};
    ClosedBinderInitType(&t, "A", CoreKindNewStar());
    ClosedBinderListAppend(&s->type_binders, t);
    AddTerm(&s->with_binders, "x", ListA());
    // One With binder, the w = 1 used in the index arithmetic of the closed form.
    s->with_count = 1;
    AddTerm(&s->param_binders, "p", CZ());
    AddTerm(&s->param_binders, "n", CZ());
    ReturnValue(s, "r", CZ());

    Assertion *r1 = AssertionNew();
    // Only this branch lists x, p and n as its context. The closed dump shows no context line for
    // either branch, so closing gives both the same form.
    for (const char *v : {"x", "p", "n"}) DeclareIn(&r1->context_binders, v);
    DeclareIn(&r1->exist_list, "l");
    AssertionAddProp(r1, Eq(V("l"), V("p")));
    AssertionAddProp(r1, PropNewPred(Id("P"), Types({TVar(type_a)}), List({V("x"), V("n")})));
    Assertion *r2 = AssertionNew();
    DeclareIn(&r2->exist_list, "u");
    DeclareIn(&r2->exist_list, "v");
    AssertionAddProp(r2, Eq(V("n"), Add(V("u"), V("v"))));
    AssertionAddSep(r2, SPred("R", {V("p")}));
    // r1 goes in first and r2 is appended, so the list reads r1, r2. The tests rely on this order
    // when they pick a branch through next.
    s->require = AssertionListAppend(r2, AssertionListPrepend(r1, nullptr));

    Assertion *e1 = AssertionNew();
    DeclareIn(&e1->exist_list, "w");
    AssertionAddProp(e1, Eq(V("r"), Add(V("w"), V("n"))));
    AssertionAddProp(e1, PropNewPred(Id("Q"), Types({TVar(type_a)}), List({V("x"), V("r")})));
    Assertion *e2 = AssertionNew();
    AssertionAddProp(e2, Eq(V("r"), V("p")));
    s->post.ensure = AssertionListAppend(e2, AssertionListPrepend(e1, nullptr));
    return s;
  }

  // The round-trip specification closed over its groups.
  FuncSpec *ClosedSpec() {
    // Each group says which ids become bound and in what order. Variables are matched by id, so
    // the entries must use the ids that the names in OpenSpec resolve to. The return variable
    // belongs to no group and is passed by itself.
    BinderGroup types, with, params;
    BinderGroupInit(&types);
    BinderGroupInit(&with);
    BinderGroupInit(&params);
    BinderGroupAddType(&types, static_cast<int32_t>(type_a), "A", CoreKindNewStar());
    BinderGroupAddTerm(&with, Id("x"), "x", ListA());
    // The order fixes the indices: the last parameter is the nearest, so outside a branch's
    // existentials n is #0 and p is #1 in the require part.
    DeclareIn(&params, "p");
    DeclareIn(&params, "n");
    FuncSpec *s = FuncSpecCloseBinders(OpenSpec(), &types, &with, &params, Id("r"));
    // The groups are still the builder's after closing, so they are freed here.
    BinderGroupFree(&types);
    BinderGroupFree(&with);
    BinderGroupFree(&params);
    return s;
  }

  // Ensure branches over the return value (#0 outside each branch).
  SpecReturnPart ValuePart(std::initializer_list<Assertion *> branches, CoreType *type) {
    SpecReturnPart part{};
    ClosedBinder b{};
    ClosedBinderInitTerm(&b, "r", type);
    SpecReturnInitValue(&part.ret, b);
    // Appending keeps the branches in argument order. The caller ends the part's life with
    // SpecReturnPartDispose.
    for (Assertion *a : branches) part.ensure = AssertionListAppend(a, part.ensure);
    return part;
  }
  Assertion *Branch(std::initializer_list<Prop *> props) {
    Assertion *a = AssertionNew();
    for (Prop *p : props) AssertionAddProp(a, p);
    return a;
  }
  // Makes a variable of a chosen atype, which ReturnToFreeVar needs in order to set a bool against
  // a Z.
  int32_t TypedVar(const char *name, uint32_t atype_id) {
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, &env);
    LogicVarTypeSetMono(var, CoreTypeNewFreeRef(atype_id));
    return var->id;
  }
};

using SpecInstanceDeathTest = SpecInstanceTest;

// Lets unique_ptr release a specification through FuncSpecFree, also when an ASSERT leaves the
// test early.
struct SpecDeleter {
  void operator()(FuncSpec *s) const { FuncSpecFree(s); }
};
using SpecPtr = std::unique_ptr<FuncSpec, SpecDeleter>;

// With w = 1 and p = 2: inside require x is #2, p #1, n #0; inside ensure
// one more (x #3, p #2, n #1) and r #0; type binder A is #0. Each branch
// adds its own closed existentials below these.
const char kClosedSpec[] =
    "func_spec default with_count=1\n"
    "  type_binders A : *\n"
    "  with x : list #0\n"
    "  params p : Z, n : Z\n"
    "  require\n"
    "    assertion\n"
    "      closed l : Z\n"
    "      eq\n        app #0\n        app #2\n"
    "      pred P [#0]\n        app #3\n        app #1\n"
    "    assertion\n"
    "      closed u : Z, v : Z\n"
    "      eq\n        app #2\n        add\n          app #1\n          app #0\n"
    "      sep_pred R\n        app #3\n"
    "  return value r : Z\n"
    "  ensure\n"
    "    assertion\n"
    "      closed w : Z\n"
    "      eq\n        app #1\n        add\n          app #0\n          app #2\n"
    "      pred Q [#0]\n        app #4\n        app #1\n"
    "    assertion\n"
    "      eq\n        app #0\n        app #2\n";

// Shared by the open and instantiate tests, because the require part does not mention the return
// value and comes out the same in both. Compared with the closed form, indices are names again,
// each branch carries the full context, and "closed" existentials have become "exists".
const char kRequireOpened[] =
    "    assertion\n"
    "      context A : *, x : list A, p : Z, n : Z\n"
    "      exists l : Z\n"
    "      eq\n        app l\n        app p\n"
    "      pred P [A]\n        app x\n        app n\n"
    "    assertion\n"
    "      context A : *, x : list A, p : Z, n : Z\n"
    "      exists u : Z, v : Z\n"
    "      eq\n        app n\n        add\n          app u\n          app v\n"
    "      sep_pred R\n        app p\n";

// The accessor takes a non-const group; the cast only serves to read an id through it.
int32_t DeclId(const BinderGroup *group, size_t i) {
  return BinderGroupAt(const_cast<BinderGroup *>(group), i)->id;
}

// Uses EXPECT because the ASSERT macros need a function that returns void. After a failed check
// the value read is meaningless, but the test is already marked as failed.
int32_t RefId(const ExprVal *term) {
  EXPECT_EQ(term->tag, EXPR_VAL_APP);
  EXPECT_EQ(term->app.ref.kind, LOGIC_REF_FREE);
  return static_cast<int32_t>(term->app.ref.value);
}

// In the second require branch v is #0 and u is #1, which moves n from #0 to #2 and p from #1 to
// #3. So n = u + v prints as #2, #1, #0, and R takes #3.
TEST_F(SpecInstanceTest, CloseFollowsTheIndexConvention) {
  SpecPtr s(ClosedSpec());
  EXPECT_EQ(D(s.get()), kClosedSpec);
}

TEST_F(SpecInstanceTest, InstantiateGivesFreshVariablesAndOneAtype) {
  SpecPtr s(ClosedSpec());
  // Taken before instantiating, so any id from here on was created by the call. Atypes and logic
  // variables draw on the same counter, which lets the loop below look at both.
  uint32_t first_new = env.tables.next_id;
  FuncSpecInstance inst;
  FuncSpecInstantiate(&inst, s.get(), &env);
  // The same branches over fresh variables (named as the binders).
  EXPECT_EQ(DumpFuncSpecInstance(&inst, &env),
            std::string("instance\n"
                        "  types A : *\n"
                        "  with x : list A\n"
                        "  params p : Z, n : Z\n"
                        "  return r : Z\n"
                        "  ret\n    app r\n"
                        "  require\n") +
                kRequireOpened +
                "  ensure\n"
                "    assertion\n"
                "      context A : *, x : list A, p : Z, n : Z, r : Z\n"
                "      exists w : Z\n"
                "      eq\n        app r\n        add\n          app w\n          app n\n"
                "      pred Q [A]\n        app x\n        app r\n"
                "    assertion\n"
                "      context A : *, x : list A, p : Z, n : Z, r : Z\n"
                "      eq\n        app r\n        app p\n");

  // Exactly one new atype, a quantified parameter named A; every other new
  // entity is a logic variable.
  int atypes = 0;
  // Ids that do not resolve to an atype are skipped, and the one that does must be the entry in
  // the type group. A second atype would mean that the branches no longer agree on what A is.
  for (uint32_t id = first_new; id < env.tables.next_id; id++) {
    atype *decl = EnvFindAtypeById(static_cast<int32_t>(id), &env);
    if (decl == nullptr) continue;
    atypes++;
    EXPECT_EQ(decl->is_const, 0);
    EXPECT_STREQ(decl->name, "A");
    EXPECT_EQ(DeclId(&inst.type_group, 0), static_cast<int32_t>(id));
  }
  EXPECT_EQ(atypes, 1);
  const int32_t x = DeclId(&inst.with_group, 0);
  const int32_t p = DeclId(&inst.param_group, 0);
  const int32_t n = DeclId(&inst.param_group, 1);
  const int32_t r = DeclId(&inst.return_group, 0);
  for (int32_t id : {x, p, n, r}) EXPECT_GE(static_cast<uint32_t>(id), first_new);
  // The kinds differ on purpose: inputs are free variables, while the result is an existential of
  // the call.
  EXPECT_EQ(EnvFindLogicVarById(x, &env)->category, LOGIC_FREE);
  EXPECT_EQ(EnvFindLogicVarById(r, &env)->category, LOGIC_USER_EXISTS);
  EXPECT_EQ(RefId(inst.ret), r);
  // The references are the group's variables.
  const Prop *pre = inst.require->assertion->prop_list->next->prop;
  // pre is the second proposition of the first branch, P over x and n. The dumps compare only
  // names, so these checks confirm that the references carry the ids of the groups.
  EXPECT_EQ(RefId(pre->pred.args->head->value), x);
  EXPECT_EQ(RefId(pre->pred.args->tail->value), n);
  EXPECT_EQ(pre->pred.type_args->head->type->head.value, static_cast<uint64_t>(DeclId(&inst.type_group, 0)));
  // The second ensure branch is r = p, which ties the return group and the parameter group to the
  // same instance.
  const Prop *post = inst.ensure->next->assertion->prop_list->prop;
  EXPECT_EQ(RefId(post->compare.left), r);
  EXPECT_EQ(RefId(post->compare.right), p);
  // The existentials are fresh too, and differ between instances.
  const int32_t l = DeclId(&inst.require->assertion->exist_list, 0);
  EXPECT_GE(static_cast<uint32_t>(l), first_new);
  EXPECT_EQ(EnvFindLogicVarById(l, &env)->category, LOGIC_USER_EXISTS);
  // A second instance of the same specification must not share variables with the first; otherwise
  // facts about two calls would be mixed.
  FuncSpecInstance again;
  FuncSpecInstantiate(&again, s.get(), &env);
  EXPECT_NE(DeclId(&again.with_group, 0), x);
  EXPECT_NE(DeclId(&again.require->assertion->exist_list, 0), l);
  FuncSpecInstanceFree(&again);
  FuncSpecInstanceFree(&inst);
  // Freeing also clears the record, so its spec pointer can still be read and is null.
  EXPECT_EQ(inst.spec, nullptr);
  // The stored specification is untouched.
  EXPECT_EQ(D(s.get()), kClosedSpec);
}

// Opening fills the type, With and parameter binders but not the return value. It stays #0 outside
// a branch and becomes #1 under the closed w. The ensure existentials stay closed too, while those
// of require are already opened.
TEST_F(SpecInstanceTest, OpenKeepsTheReturnBinderBound) {
  SpecPtr s(ClosedSpec());
  OpenedFuncSpec opened;
  FuncSpecOpen(&opened, s.get(), &env);
  EXPECT_EQ(DumpOpenedFuncSpec(&opened, &env),
            std::string("opened\n"
                        "  types A : *\n"
                        "  with x : list A\n"
                        "  params p : Z, n : Z\n"
                        "  require\n") +
                kRequireOpened +
                "  return value r : Z\n"
                "  ensure\n"
                "    assertion\n"
                "      context A : *, x : list A, p : Z, n : Z\n"
                "      closed w : Z\n"
                "      eq\n        app #1\n        add\n          app #0\n          app n\n"
                "      pred Q [A]\n        app x\n        app #1\n"
                "    assertion\n"
                "      context A : *, x : list A, p : Z, n : Z\n"
                "      eq\n        app #0\n        app p\n");
  // The copy has its type binder opened and its term binders closed.
  EXPECT_EQ(dump::CoreText(ClosedBinderListAt(&opened.spec->with_binders, 0)->type, &env), "list A");
  // Opening works on its own copy, so the stored specification can be opened again.
  EXPECT_NE(opened.spec, s.get());
  OpenedFuncSpecFree(&opened);
  OpenedFuncSpecFree(&opened);  // a cleared record frees nothing
  OpenedFuncSpecFree(nullptr);
}

// With nothing to open, both calls must leave the branches as they are. The three group sizes are
// unsigned, so a sum of zero means that each group is empty.
TEST_F(SpecInstanceTest, SpecificationWithoutBinders) {
  SpecPtr s(EmptySpec());
  s->require = AssertionListPrepend(Branch({Pred("P", {V("c")})}), nullptr);
  s->post.ensure = AssertionListPrepend(Branch({Pred("Q", {V("c")})}), nullptr);
  OpenedFuncSpec opened;
  FuncSpecOpen(&opened, s.get(), &env);
  EXPECT_EQ(BinderGroupSize(&opened.type_group) + BinderGroupSize(&opened.with_group) +
                BinderGroupSize(&opened.param_group),
            0u);
  EXPECT_EQ(DumpAssertionList(opened.require, &env), DumpAssertionList(s->require, &env));
  EXPECT_EQ(DumpAssertionList(opened.post.ensure, &env), DumpAssertionList(s->post.ensure, &env));
  OpenedFuncSpecFree(&opened);

  FuncSpecInstance inst;
  FuncSpecInstantiate(&inst, s.get(), &env);
  // Nothing is returned, so there is neither a result term nor a return variable.
  EXPECT_EQ(inst.ret, nullptr);
  EXPECT_EQ(BinderGroupSize(&inst.return_group), 0u);
  EXPECT_EQ(DumpAssertionList(inst.ensure, &env), DumpAssertionList(s->post.ensure, &env));
  FuncSpecInstanceFree(&inst);
}

TEST_F(SpecInstanceTest, SharedContextsAndExpressionReturns) {
  SpecPtr s(ClosedSpec());
  BinderGroup params, ret;
  BinderGroupInit(&params);
  BinderGroupInit(&ret);
  DeclareIn(&params, "p0");
  DeclareIn(&params, "n0");
  DeclareIn(&ret, "res");
  FuncSpecInstance inst;
  // Parameters and result come from the caller's groups, matched by position: p becomes p0, n
  // becomes n0 and r becomes res. The type and With binders are still created fresh, which is why
  // A and x keep their names in the dump.
  FuncSpecInstantiateShared(&inst, s.get(), &params, &ret, &env);
  EXPECT_EQ(DeclId(&inst.param_group, 0), Id("p0"));
  EXPECT_EQ(DeclId(&inst.return_group, 0), Id("res"));
  EXPECT_EQ(DumpAssertionList(inst.ensure->next, &env),
            "assertion\n"
            "  context A : *, x : list A, p0 : Z, n0 : Z, res : Z\n"
            "  eq\n    app res\n    app p0\n");
  FuncSpecInstanceFree(&inst);

  // An expression return is opened with the binders and kept as the return.
  SpecPtr e(EmptySpec());
  AddTerm(&e->param_binders, "q", CZ());
  // An expression return has no binder of its own, so #0 here and in the ensure branch is the
  // parameter q. With q0 supplied, the return becomes q0 + 1.
  SpecReturnInitExpr(&e->post.ret, Add(Bound(0), C(1)));
  e->post.ensure = AssertionListPrepend(Branch({Pred("Q", {Bound(0)})}), nullptr);
  BinderGroup one;
  BinderGroupInit(&one);
  DeclareIn(&one, "q0");
  // There is no return variable to share, but the group must still be given. An empty group says
  // so, while a null one ends the process, as in the ContextsNotExplicit case.
  BinderGroup none;
  BinderGroupInit(&none);
  FuncSpecInstantiateShared(&inst, e.get(), &one, &none, &env);
  EXPECT_EQ(D(inst.ret), "add\n  app q0\n  const 1\n");
  EXPECT_EQ(DumpAssertionList(inst.ensure, &env),
            "assertion\n  context q0 : Z\n  pred Q\n    app q0\n");
  FuncSpecInstanceFree(&inst);
  // The shared groups remain the caller's property and outlive the instances that used them.
  for (BinderGroup *g : {&params, &ret, &one, &none}) BinderGroupFree(g);
}

// In the first branch the result is #1, because the branch's own existential e counts as #0. After
// opening, r stands before e in the existential list, so e is still the inner one.
TEST_F(SpecInstanceTest, OpenReturnMakesTheResultAnExistential) {
  Assertion *b1 = Branch({Eq(Bound(1), V("k"))});
  DeclareIn(&b1->exist_list, "e");
  SpecReturnPart part = ValuePart({b1, Branch({Eq(V("k"), Bound(0))})}, CZ());
  SpecReturnOpen opened;
  FuncSpecOpenReturn(&opened, &part, &env);
  int32_t r = DeclId(&opened.group, 0);
  EXPECT_EQ(RefId(opened.ret), r);
  EXPECT_EQ(DumpAssertionList(opened.ensure, &env),
            "assertion\n  exists r : Z, e : Z\n  eq\n    app r\n    app k\n"
            "assertion\n  exists r : Z\n  eq\n    app k\n    app r\n");
  SpecReturnOpenFree(&opened);
  SpecReturnPartDispose(&part);
}

TEST_F(SpecInstanceTest, ReturnToFreeVar) {
  const int32_t k = TypedVar("k", kAtypeZ);
  const int32_t j = TypedVar("j", kAtypeZ);
  const int32_t kb = TypedVar("kb", kAtypeBool);
  // The result is k in both branches, in both orders; the second branch
  // sees the result past its existential.
  {
    // This branch has one existential, which moves the result from #0 to #1. The equation is also
    // written with k on the left, so both orders are covered.
    Assertion *b2 = Branch({Pred("Q", {V("e")}), Eq(ExprValNewVar(k), Bound(1))});
    DeclareIn(&b2->exist_list, "e");
    SpecReturnPart part =
        ValuePart({Branch({Eq(Bound(0), ExprValNewVar(k)), Pred("Q", {Bound(0)})}), b2}, CZ());
    // The equation that fixes the result is removed from each branch, and the remaining uses are
    // replaced: Q(#0) in the first branch becomes Q(k).
    EXPECT_TRUE(FuncSpecReturnToFreeVar(&part, &env));
    // ASSERT, because the next line reads the expression and that is only valid for this kind of
    // return.
    ASSERT_EQ(part.ret.kind, SPEC_RETURN_EXPR);
    EXPECT_EQ(D(part.ret.expr), "app k\n");
    EXPECT_EQ(DumpAssertionList(part.ensure, &env),
              "assertion\n  pred Q\n    app k\n"
              "assertion\n  exists e : Z\n  pred Q\n    app e\n");
    SpecReturnPartDispose(&part);
  }
  struct Case {
    const char *name;
    int32_t first, second;
    uint32_t type;
  };
  // Each row blocks the conversion in its own way: the branches name different variables, or
  // exactly one of the variable and the result is bool while the other is Z.
  const Case unchanged[] = {
      {"DifferentVariables", k, j, kAtypeZ},
      {"BoolVariable", kb, kb, kAtypeZ},
      {"BoolResult", k, k, kAtypeBool},
  };
  for (const Case &c : unchanged) {
    SCOPED_TRACE(c.name);
    SpecReturnPart part = ValuePart({Branch({Eq(Bound(0), ExprValNewVar(c.first))}),
                                     Branch({Eq(ExprValNewVar(c.second), Bound(0))})},
                                    CoreTypeNewFreeRef(c.type));
    // Kept as text to show that a refused conversion leaves the branches as they were, with no
    // equation already removed.
    std::string before = DumpAssertionList(part.ensure, &env);
    EXPECT_FALSE(FuncSpecReturnToFreeVar(&part, &env));
    EXPECT_EQ(part.ret.kind, SPEC_RETURN_VALUE);
    EXPECT_EQ(DumpAssertionList(part.ensure, &env), before);
    SpecReturnPartDispose(&part);
  }
  // An existential of the branch is not a result variable.
  Assertion *b = Branch({Eq(Bound(1), V("e"))});
  // e means something only inside its branch, so it could not serve as the return of the whole
  // specification. The search for a return equation already rejects it, and the conversion
  // therefore fails.
  DeclareIn(&b->exist_list, "e");
  SpecReturnPart part = ValuePart({b}, CZ());
  EXPECT_EQ(AsrtReturnEquationTerm(b, b->prop_list->prop, &env), nullptr);
  EXPECT_FALSE(FuncSpecReturnToFreeVar(&part, &env));
  SpecReturnPartDispose(&part);
}

TEST_F(SpecInstanceTest, PostWithResult) {
  SpecReturnPart part = ValuePart({Branch({Eq(Bound(0), V("k"))})}, CZ());
  ExprPtr seven(C(7));
  // Puts 7 in place of #0 in a new list. The second dump shows that the part keeps its bound
  // result, so it can be used for further results.
  AssertionListPtr post(FuncSpecPostWithResult(&part, seven.get()));
  EXPECT_EQ(DumpAssertionList(post.get(), &env), "assertion\n  eq\n    const 7\n    app k\n");
  EXPECT_EQ(DumpAssertionList(part.ensure, &env), "assertion\n  eq\n    app #0\n    app k\n");
  SpecReturnPartDispose(&part);
}

// Arguments are addressed by position, with With binders before parameters: term 0 is x, 1 is p
// and 2 is n, and type 0 is A. A setter returns false for an argument it refuses, and the earlier
// state stays.
TEST_F(SpecInstanceTest, SpecArgs) {
  SpecPtr s(ClosedSpec());
  SpecArgs *args = SpecArgsNew(s.get());
  CoreType *z = CZ();
  CoreType *nat = CNat();
  CoreType *bound = CoreTypeNewBoundRef(0);
  // Refused in turn: a null type, an index past the single type binder, and a type that still has
  // a bound reference.
  EXPECT_FALSE(SpecArgsSetType(args, 0, nullptr));
  EXPECT_FALSE(SpecArgsSetType(args, 1, z));
  EXPECT_FALSE(SpecArgsSetType(args, 0, bound));
  EXPECT_FALSE(SpecArgsIsComplete(args));
  EXPECT_TRUE(SpecArgsSetType(args, 0, z));
  // Assigning an equal type again succeeds, while a different one is refused.
  EXPECT_TRUE(SpecArgsSetType(args, 0, z));
  EXPECT_FALSE(SpecArgsSetType(args, 0, nat));
  // The binder type is given with the type arguments filled in, so list A becomes list Z once A is
  // Z.
  CoreType *with_type = SpecArgsTermType(args, 0);
  EXPECT_EQ(dump::CoreText(with_type, &env), "list Z");
  CoreType *param_type = SpecArgsTermType(args, 2);
  EXPECT_EQ(dump::CoreText(param_type, &env), "Z");

  ExprPtr open_term(Bound(0));
  ExprPtr list(V("xs")), one(C(1)), two(C(2));
  // A term with an unbound index is refused, and so is index 3, since only 0 to 2 exist.
  EXPECT_FALSE(SpecArgsSetTerm(args, 0, open_term.get()));
  EXPECT_FALSE(SpecArgsSetTerm(args, 3, one.get()));
  EXPECT_TRUE(SpecArgsSetTerm(args, 0, list.get()));
  EXPECT_TRUE(SpecArgsSetTerm(args, 1, one.get()));
  EXPECT_FALSE(SpecArgsSetTerm(args, 1, two.get()));  // the first assignment stays
  EXPECT_TRUE(SpecArgsSetTerm(args, 1, one.get()));
  // Term 2 is still unset, so the arguments stay incomplete until the next call.
  EXPECT_FALSE(SpecArgsIsComplete(args));
  EXPECT_TRUE(SpecArgsSetTerm(args, 2, two.get()));
  EXPECT_TRUE(SpecArgsIsComplete(args));

  SpecArgs *copy = SpecArgsCopy(args);
  SpecPreInstance *pre = SpecArgsInstantiate(copy, &env);
  // The copy is freed before the result is read, so the instance must not depend on it.
  SpecArgsFree(copy);
  // The binders are filled; the existentials stay closed for the caller.
  EXPECT_EQ(DumpAssertionList(pre->require, &env),
            "assertion\n  closed l : Z\n"
            "  eq\n    app #0\n    const 1\n"
            "  pred P [Z]\n    app xs\n    const 2\n"
            "assertion\n  closed u : Z, v : Z\n"
            "  eq\n    const 2\n    add\n      app #1\n      app #0\n"
            "  sep_pred R\n    const 1\n");
  // The return value is left bound for the caller: the second ensure branch r = p becomes #0 = 1.
  EXPECT_EQ(pre->post.ret.kind, SPEC_RETURN_VALUE);
  EXPECT_EQ(DumpAssertionList(pre->post.ensure->next, &env),
            "assertion\n  eq\n    app #0\n    const 1\n");
  SpecPreInstanceFree(pre);
  SpecPreInstanceFree(nullptr);
  SpecArgsFree(args);
  SpecArgsFree(nullptr);
  // The types passed to the setters and the two returned by SpecArgsTermType are released here,
  // separately from the argument record.
  for (CoreType *t : {z, nat, bound, with_type, param_type}) CoreTypeRelease(t);
}

// Each row breaks one precondition and expects the process to end with its message. The lambdas
// take the fixture by reference, so the setup can use its helpers.
TEST_F(SpecInstanceDeathTest, Failures) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  const Case cases[] = {
      {"NullSpecification",
       [&] {
         OpenedFuncSpec opened;
         FuncSpecOpen(&opened, nullptr, &env);
       },
       "cannot instantiate a null function specification"},
      {"ParameterContextArity",
       [&] {
         // The closed specification has two parameters, but only p0 is supplied.
         BinderGroup params, ret;
         BinderGroupInit(&params);
         BinderGroupInit(&ret);
         DeclareIn(&params, "p0");
         DeclareIn(&ret, "res");
         FuncSpecInstance inst;
         FuncSpecInstantiateShared(&inst, ClosedSpec(), &params, &ret, &env);
       },
       "shared function-spec parameter context has wrong arity"},
      {"ReturnContextArity",
       [&] {
         // This specification returns nothing, so a return group with one variable is one too
         // many.
         FuncSpec *s = EmptySpec();
         BinderGroup params, ret;
         BinderGroupInit(&params);
         BinderGroupInit(&ret);
         DeclareIn(&ret, "res");
         FuncSpecInstance inst;
         FuncSpecInstantiateShared(&inst, s, &params, &ret, &env);
       },
       "shared return context has wrong arity"},
      {"ContextsNotExplicit",
       [&] {
         BinderGroup params;
         BinderGroupInit(&params);
         FuncSpecInstance inst;
         FuncSpecInstantiateShared(&inst, EmptySpec(), &params, nullptr, &env);
       },
       "shared function-spec inputs must be explicit contexts"},
      {"ValueReturnWithoutResult",
       [&] {
         SpecReturnPart part = ValuePart({Branch({})}, CZ());
         FuncSpecPostWithResult(&part, nullptr);
       },
       "result arity does not match the postcondition"},
      {"VoidReturnWithResult",
       [&] {
         // The zeroed part returns nothing, so a result has no place to go.
         SpecReturnPart part{};
         FuncSpecPostWithResult(&part, C(1));
       },
       "result arity does not match the postcondition"},
      {"ExpressionReturn",
       [&] {
         SpecReturnPart part{};
         // An expression return already fixes its result, so it is refused here even when none is
         // passed.
         SpecReturnInitExpr(&part.ret, C(1));
         FuncSpecPostWithResult(&part, nullptr);
       },
       "expression-return specs are execution contracts"},
      {"OpenReturnOfAnOpenExpression",
       [&] {
         SpecReturnPart part{};
         // The index has no binder within the part, so the expression cannot become a closed
         // result term.
         SpecReturnInitExpr(&part.ret, Bound(0));
         SpecReturnOpen opened;
         FuncSpecOpenReturn(&opened, &part, &env);
       },
       "cannot open an uninstantiated return expression"},
      {"IncompleteSpecArgs",
       [&] {
         SpecArgs *args = SpecArgsNew(ClosedSpec());
         CoreType *z = CZ();
         SpecArgsSetType(args, 0, z);
         // Only x is assigned; p and n are missing, although the type argument is set.
         SpecArgsSetTerm(args, 0, C(1));
         SpecArgsInstantiate(args, &env);
       },
       "cannot instantiate an incomplete spec"},
      {"TypeArgumentNotAssigned",
       [&] { SpecArgsTermType(SpecArgsNew(ClosedSpec()), 2); },
       "spec type argument is not assigned"},
      {"ReturnBinderWithAnOpenType",
       [&] {
         SpecReturnPart part = ValuePart({Branch({})}, CoreTypeNewBoundRef(0));
         SpecReturnOpen opened;
         FuncSpecOpenReturn(&opened, &part, &env);
       },
       "cannot open an uninstantiated term-binder type"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT_EXIT runs the case in a child process, so the exit and any objects left behind do not
    // affect the remaining rows. The message is matched as a regular expression against stderr.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
