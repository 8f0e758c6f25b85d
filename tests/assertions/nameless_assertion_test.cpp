// Locally nameless traversals of the larger constructs: function-pointer
// specifications, assertions, type binders and the binders of an
// assertion record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "assertions/func_spec.h"
#include "assertions/nameless.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"

namespace {

// Runs closing, opening, substitution and freshening over whole assertions and compares their text
// dumps before and after. Closing turns a variable into an index, printed as "#n" and counted
// outward from the innermost binder at that place; opening puts a term or variable back where the
// index stands. The traversals change the assertion in place, so a test that needs the earlier
// state keeps a dump or a deep copy of it. Variables, ids and type variables come from the
// fixture's shared env, and the dumps look names up there. A final table feeds the same functions
// input they must refuse.
class NamelessAssertionTest : public LogicEnvTest {
 protected:
  // Registers a type variable of kind star in env under the given name. The id is returned
  // unsigned, the form TVar and PolyTypeClose are given in these tests; a type declared in a
  // binder group needs it cast back to signed.
  uint32_t NewAtype(const char *name) {
    return static_cast<uint32_t>(EnvNewAnonymousAtype(name, KindStar(), &env.tables)->id);
  }
  // A function-pointer specification of f at p holding one specification
  // with a type binder, With w, parameter a, a value return and the given
  // branches.
  FPSpec *HeldSpec(Assertion *require, Assertion *ensure) {
    FuncSpec *s = static_cast<FuncSpec *>(xmalloc(sizeof(FuncSpec)));
    // The memory from xmalloc is uninitialised, so zeroing it makes the fields that are not set
    // below null or zero before the record is handed on and freed.
    memset(static_cast<void *>(s), 0, sizeof(FuncSpec));
    ClosedBinderListInit(&s->type_binders);
    ClosedBinderListInit(&s->with_binders);
    ClosedBinderListInit(&s->param_binders);
    // One binder value is refilled for T, w, a and r in turn. Each has to be stored before the
    // next initialisation overwrites it, so the order of init and append matters.
    ClosedBinder b{};
    ClosedBinderInitType(&b, "T", CoreKindNewStar());
    ClosedBinderListAppend(&s->type_binders, b);
    ClosedBinderInitTerm(&b, "w", CZ());
    ClosedBinderListAppend(&s->with_binders, b);
    ClosedBinderInitTerm(&b, "a", CZ());
    ClosedBinderListAppend(&s->param_binders, b);
    ClosedBinderInitTerm(&b, "r", CZ());
    // The return value is stored in the postcondition, outside the three lists. It binds in ensure
    // only, which puts ensure one binder deeper than require.
    SpecReturnInitValue(&s->post.ret, b);
    s->require = AssertionListPrepend(require, nullptr);
    s->post.ensure = AssertionListPrepend(ensure, nullptr);
    s->name = xstrdup("default");
    CType *result = CTypeBasic(CTYPE_INT);
    // The reference is taken by hand because info merely stores the pointer; the CTypeRelease at
    // the end gives it back.
    result->references++;
    func_info info{};
    info.id = 77;
    // The cast only satisfies the field's type. The name is a string literal and info lives on the
    // stack, so neither may be written through this pointer or freed.
    info.name = const_cast<char *>("f");
    info.result = result;
    info.specs = s;
    FPSpec *fp = CreateFPSpec(V("p"), &info);
    // Callers go on using fp after this point, so it has to hold its own copy of the specification
    // and must not point into s.
    FuncSpecListFree(s);
    CTypeRelease(result);
    return fp;
  }
};

using NamelessAssertionDeathTest = NamelessAssertionTest;

// The last existential is the innermost binder, so y becomes #0 and x becomes #1; the given a sits
// outside both and becomes #2. Context binders take no index, which is why k still appears by
// name.
TEST_F(NamelessAssertionTest, CloseTermBindersNumbersGivenAboveExistentials) {
  AssertionPtr a(AssertionNew());
  DeclareIn(&a->context_binders, "k");
  DeclareIn(&a->given_vars, "a");
  DeclareIn(&a->exist_list, "x");
  DeclareIn(&a->exist_list, "y");
  AssertionAddProp(a.get(), Pred("P", {V("a"), V("x"), V("y"), V("k")}));
  AssertionAddSep(a.get(), SPred("R", {Add(V("x"), V("a"))}));
  std::string open = D(a.get());

  AsrtCloseTermBinders(a.get());
  EXPECT_EQ(D(a.get()),
            "assertion\n"
            "  context k : Z\n"
            "  given a : Z\n"
            "  closed x : Z, y : Z\n"
            "  pred P\n    app #2\n    app #1\n    app #0\n    app k\n"
            "  sep_pred R\n    add\n      app #1\n      app #2\n");
  // The existentials have moved out of exist_list into closed_exists, which the dump prints as
  // "closed". The given group keeps its entry even though the body now refers to it as #2.
  EXPECT_EQ(BinderGroupSize(&a->exist_list), 0u);

  // Opening with the old ids gives back the same assertion.
  AssertionPtr copy(AssertionDeepCopy(a.get()));
  // Ids are listed in declaration order, so the first one replaces #1 and the second #0. No id is
  // passed for the given a: its reference is restored from the declaration that stayed in the
  // group.
  const int32_t same[] = {Id("x"), Id("y")};
  AsrtOpenTermBinders(copy.get(), same);
  EXPECT_EQ(D(copy.get()), open);
  EXPECT_EQ(BinderGroupAt(&copy->exist_list, 1)->id, Id("y"));

  // Fresh ids: the same shape over the new variables.
  const int32_t fresh[] = {Id("x2"), Id("y2")};
  // This opens the original, which is still closed because the first opening worked on a deep
  // copy.
  AsrtOpenTermBinders(a.get(), fresh);
  EXPECT_EQ(ClosedBinderListSize(&a->closed_exists), 0u);
  EXPECT_EQ(BinderGroupAt(&a->exist_list, 0)->id, Id("x2"));
  // The binder keeps its display name x while its id is now that of x2. A reference is printed by
  // the name of the variable it points to, so the body below reads x2 and y2.
  EXPECT_EQ(std::string(BinderGroupAt(&a->exist_list, 0)->name), "x");
  EXPECT_EQ(DumpProp(a->prop_list->prop, &env),
            "pred P\n  app a\n  app x2\n  app y2\n  app k\n");
}

TEST_F(NamelessAssertionTest, SubstFreeVarDropsDeclarationsAndReachesEverything) {
  AssertionPtr a(AssertionNew());
  // With x and k side by side in all three groups, the dump shows that the substitution removes
  // just the entry for x from each one.
  for (BinderGroup *g : {&a->context_binders, &a->given_vars, &a->exist_list}) {
    DeclareIn(g, "x");
    DeclareIn(g, "k");
  }
  // Building the quantifier already binds y, so the y in its body is printed as #0. The
  // substitution has to pass below that binder to reach x and must leave #0 alone.
  AssertionAddProp(a.get(), PropNewQuant(PROP_FORALL, Id("y"), "y", CZ(), Eq(V("x"), V("y"))));
  // The local gets a fresh id with no name behind it. The dump prints it as "?" and the number, so
  // the expected text has to be put together from the id.
  int32_t local = EnvNextId(&env);
  Insert(local, Add(V("x"), C(1)), a->local_list);
  AssertionAddSep(a.get(), SepNewPred(Id("R"), PolyTypeListNew(), List({V("x")})));
  ExprPtr g(App("g", {C(2)}));
  AsrtSubstFreeVar(a.get(), Id("x"), g.get());
  EXPECT_EQ(D(a.get()),
            "assertion\n"
            "  context k : Z\n"
            "  given k : Z\n"
            "  exists k : Z\n"
            "  forall y : Z\n"
            "    eq\n      app g\n        const 2\n      app #0\n"
            "  local ?" + std::to_string(local) + "\n"
            "    add\n      app g\n        const 2\n      const 1\n"
            "  sep_pred R\n    app g\n      const 2\n");
}

// The closed variable belongs to a binder outside the assertion, so its index starts beyond the
// assertion's own binders. One given and one existential give x the index 2, while a and e are not
// being closed and keep their names.
TEST_F(NamelessAssertionTest, CloseAndOpenOuterCountOwnBinders) {
  AssertionPtr a(AssertionNew());
  DeclareIn(&a->context_binders, "x");
  DeclareIn(&a->given_vars, "a");
  DeclareIn(&a->exist_list, "e");
  AssertionAddProp(a.get(), Eq(V("x"), Add(V("a"), V("e"))));
  int32_t local = EnvNextId(&env);
  Insert(local, V("x"), a->local_list);
  ExprPtr addr(Add(V("x"), C(4)));
  Nimbratype *type = NimbratypeInt(0);
  // The test stays the owner of the address and the type it passes in: addr is released by its
  // pointer and type is freed on the next line.
  AssertionAddCompoundLiteral(a.get(), addr.get(), type, 3);
  NimbratypeFree(type);
  // Besides rewriting the proposition, the local and the literal's address, closing drops the
  // context declaration of x; the dump no longer has a context line.
  AsrtCloseVar(a.get(), Id("x"));
  EXPECT_EQ(D(a.get()),
            "assertion\n"
            "  given a : Z\n"
            "  exists e : Z\n"
            "  eq\n    app #2\n    add\n      app a\n      app e\n"
            "  local ?" + std::to_string(local) + "\n    app #2\n"
            "  compound_literal scope 3\n    add\n      app #2\n      const 4\n");
  ExprPtr five(C(5));
  // The replacement goes in where the index equals the number of own binders, here #2. Opening
  // does not bring back the declaration that closing removed.
  AsrtOpenOuter(a.get(), five.get());
  EXPECT_EQ(D(a.get()),
            "assertion\n"
            "  given a : Z\n"
            "  exists e : Z\n"
            "  eq\n    const 5\n    add\n      app a\n      app e\n"
            "  local ?" + std::to_string(local) + "\n    const 5\n"
            "  compound_literal scope 3\n    add\n      const 5\n      const 4\n");
}

TEST_F(NamelessAssertionTest, HeldSpecificationsAddTheirBinders) {
  // Inside the held specification x is seen past With w and parameter a
  // (index 2 in require) and the return value (index 3 in ensure); the
  // branch's own existential adds one more.
  Assertion *req = AssertionNew();
  DeclareIn(&req->exist_list, "e");
  AssertionAddProp(req, Eq(V("x"), V("e")));
  Assertion *ens = AssertionNew();
  // In ensure the return value r is the innermost binder, so Bound(0) means r. It must still be #0
  // after x is closed around it.
  AssertionAddProp(ens, Eq(V("x"), Bound(0)));
  AssertionPtr a(AssertionNew());
  // The append returns the new list and takes the old one as its second argument, so the result
  // has to be stored back into the field.
  a->fp_spec_list = FPSpecListAppend(HeldSpec(req, ens), a->fp_spec_list);
  AsrtCloseVar(a.get(), Id("x"));
  // Both branches arrive at #3 by different routes. In require x is seen past e, a and w; in
  // ensure it is seen past r, a and w. The type binder T does not count, or both would read #4.
  EXPECT_EQ(D(a.get()),
            "assertion\n"
            "  fp_func f\n"
            "    app p\n"
            "    func_spec default with_count=0\n"
            "      type_binders T : *\n"
            "      with w : Z\n"
            "      params a : Z\n"
            "      require\n"
            "        assertion\n"
            "          exists e : Z\n"
            "          eq\n            app #3\n            app e\n"
            "      return value r : Z\n"
            "      ensure\n"
            "        assertion\n"
            "          eq\n            app #3\n            app #0\n");
  ExprPtr y(V("y"));
  AsrtOpenOuter(a.get(), y.get());
  EXPECT_EQ(DumpProp(a->fp_spec_list->head->spec->func.info->specs->require->assertion->prop_list
                         ->prop,
                     &env),
            "eq\n  app y\n  app e\n");
}

TEST_F(NamelessAssertionTest, TypeBinders) {
  uint32_t A = NewAtype("A");
  uint32_t F = NewAtype("F");
  // An applied type binder takes the replacement's arguments first.
  PolyType *t = PolyTypeNewArrow(TVar(A), PolyTypeApp(F, Types({TZ()})));
  // F stands at the head of an application, so closing it replaces just the head and leaves the
  // argument Z in place, giving "#0 Z". The result is assigned back, as the root of the type may
  // be a different node afterwards.
  t = PolyTypeClose(t, F);
  EXPECT_EQ(dump::PolyText(t, &env), "A -> #0 Z");
  PolyType *list = TListOf(TNat());
  // The replacement is the list constructor with an empty argument list. Its own arguments, here
  // none, come before the Z already present, so "#0 Z" becomes "list Z".
  PolyType *list_head = PolyTypeApp(kAtypeList, PolyTypeListNew());
  t = PolyTypeOpen(t, list_head);
  EXPECT_EQ(dump::PolyText(t, &env), "A -> list Z");
  PolyTypeFree(t);
  PolyTypeFree(list);
  PolyTypeFree(list_head);

  PolyTypeList *types = Types({TVar(A), TListOf(TVar(A))});
  // Closing and opening reach each element of the list: A and "list A" become #0 and "list #0",
  // then "Z" and "list Z".
  PolyTypeListClose(types, A);
  PolyType *z = TZ();
  PolyTypeListOpen(types, z);
  EXPECT_EQ(dump::PolyText(types->head->type, &env) + "," + dump::PolyText(types->tail->type, &env),
            "Z,list Z");
  PolyTypeListFree(types);
  PolyTypeFree(z);
}

// Type indices are counted apart from term indices. The starting depth is 1, so A becomes #1 at
// each place, also below the existential e and the quantified y, because term binders do not raise
// the type depth.
TEST_F(NamelessAssertionTest, ClosingATypeVariableOverAnAssertion) {
  uint32_t A = NewAtype("A");
  AssertionPtr a(AssertionNew());
  // A is declared as a type in the context. Closing it removes this declaration, and the later
  // opening does not restore it.
  BinderGroupAddType(&a->context_binders, static_cast<int32_t>(A), "A", CoreKindNewStar());
  // Declarations hold their types as core types, while the type arguments of predicates are
  // polymorphic types. Using A in both forms makes the traversal handle each.
  BinderGroupAddTerm(&a->context_binders, Id("x"), "x",
                     CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), CoreTypeNewFreeRef(A)));
  BinderGroupAddTerm(&a->exist_list, Id("e"), "e", CoreTypeNewFreeRef(A));
  AssertionAddProp(a.get(), PropNewQuant(PROP_EXISTS, Id("y"), "y", CoreTypeNewFreeRef(A),
                                         PropNewPred(Id("P"), Types({TVar(A)}), List({V("x")}))));
  AssertionAddSep(a.get(), SepNewPred(Id("R"), Types({TListOf(TVar(A))}), List({})));
  AsrtCloseTypeVar(a.get(), A, 1);
  EXPECT_EQ(D(a.get()),
            "assertion\n"
            "  context x : list #1\n"
            "  exists e : #1\n"
            "  exists y : #1\n"
            "    pred P [#1]\n      app x\n"
            "  sep_pred R [list #1]\n");
  PolyType *nat = TNat();
  TypeBinderAction open{};
  open.mode = TYPE_BINDER_OPEN;
  open.replacement = nat;
  // Opening has to start at the depth used for closing. With 0 instead of 1 the walk would look
  // for #0 and leave every #1 as it is.
  AsrtTypeBinderTraverse(a.get(), 1, &open);
  EXPECT_EQ(D(a.get()),
            "assertion\n"
            "  context x : list nat\n"
            "  exists e : nat\n"
            "  exists y : nat\n"
            "    pred P [nat]\n      app x\n"
            "  sep_pred R [list nat]\n");
  // The action only borrows its replacement, so nat has to outlive the traversal and is freed here
  // by the test.
  PolyTypeFree(nat);
}

TEST_F(NamelessAssertionTest, FreshenBindersMakesNewVariables) {
  LogicVar *given = EnvFindLogicVarById(Id("a"), &env);
  // The mark is set on the old variable in env, so that the check further down can tell whether
  // the fresh variable for a given takes it over. The existential x is left unmarked for contrast.
  given->pre_state = 1;
  AssertionPtr a(AssertionNew());
  DeclareIn(&a->context_binders, "a");
  DeclareIn(&a->given_vars, "a");
  DeclareIn(&a->exist_list, "x");
  AssertionAddProp(a.get(), Pred("P", {V("a"), V("x")}));
  // Here a is declared both in the context and as a given. Closing the given drops the context
  // entry of the same variable, so the dump has no context line.
  AsrtCloseTermBinders(a.get());
  EXPECT_EQ(D(a.get()),
            "assertion\n  given a : Z\n  closed x : Z\n  pred P\n    app #1\n    app #0\n");
  // Declared outside as well, as a merged specification context does.
  DeclareIn(&a->context_binders, "k");
  DeclareIn(&a->context_binders, "a");

  // The list takes over the released assertion, and owner frees the list with everything in it at
  // the end of the test.
  AssertionList *list = AssertionListPrepend(a.release(), nullptr);
  AssertionListPtr owner(list);
  AsrtListFreshenBinders(list, &env);
  Assertion *b = list->assertion;
  int32_t new_a = BinderGroupAt(&b->given_vars, 0)->id;
  int32_t new_x = BinderGroupAt(&b->exist_list, 0)->id;
  EXPECT_NE(new_a, Id("a"));
  EXPECT_NE(new_x, Id("x"));
  LogicVar *va = EnvFindLogicVarById(new_a, &env);
  LogicVar *vx = EnvFindLogicVarById(new_x, &env);
  ASSERT_NE(va, nullptr);
  ASSERT_NE(vx, nullptr);
  // The kind of the new variable follows from the group it came from: a given becomes LOGIC_FORALL
  // and a closed existential LOGIC_USER_EXISTS.
  EXPECT_EQ(va->category, LOGIC_FORALL);
  EXPECT_EQ(va->pre_state, 1);
  EXPECT_EQ(vx->category, LOGIC_USER_EXISTS);
  EXPECT_EQ(vx->pre_state, 0);
  EXPECT_EQ(dump::CoreText(LogicVarCoreType(vx), &env), "Z");
  EXPECT_EQ(BinderGroupSize(&b->context_binders), 2u);
  // The context entry for a was declared after k, so it is at position 1. It has to follow the
  // given to the new id, otherwise the two declarations would name different variables.
  EXPECT_EQ(BinderGroupAt(&b->context_binders, 1)->id, new_a);
  EXPECT_EQ(ClosedBinderListSize(&b->closed_exists), 0u);
  // The names stay, the references are the new variables.
  EXPECT_EQ(D(b), "assertion\n  context k : Z, a : Z\n  given a : Z\n  exists x : Z\n"
                  "  pred P\n    app a\n    app x\n");
  // The dump prints names, and the fresh variables keep the old ones, so it would look the same if
  // the references had not changed. The ids are therefore read straight from the two arguments.
  const ExprValList *args = b->prop_list->prop->pred.args;
  EXPECT_EQ(args->head->value->app.ref.value, static_cast<uint64_t>(new_a));
  EXPECT_EQ(args->tail->value->app.ref.value, static_cast<uint64_t>(new_x));
}

// EXPECT_EXIT runs each entry in a child process that must stop with code 1 and print the message
// to stderr. The entries therefore don't free what they build, and what they do to global state
// does not reach the other tests.
TEST_F(NamelessAssertionDeathTest, Failures) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  const Case cases[] = {
      {"AssertionDepthOverflow",
       [&] {
         Assertion *a = AssertionNew();
         DeclareIn(&a->given_vars, "a");
         DeclareIn(&a->exist_list, "x");
         BinderAction action{};
         action.mode = BINDER_CLOSE;
         action.bind_id = Id("k");
         // The given and the existential add 2 to the depth. From UINT64_MAX - 1 there is room for
         // one binder but not for two, so the sum would wrap to 0.
         AsrtTermBinderTraverse(a, UINT64_MAX - 1, &action);
       },
       "binder depth overflow"},
      {"HeldSpecificationDepthOverflow",
       [&] {
         FPSpec *fp = HeldSpec(AssertionNew(), AssertionNew());
         BinderAction action{};
         action.mode = BINDER_CLOSE;
         action.bind_id = Id("k");
         // Both branches are empty, so the overflow can only come from the binders of the
         // specification itself: w and a already add 2 to a depth with room for 1.
         FPSpecBinderTraverse(fp, UINT64_MAX - 1, &action);
       },
       "binder depth overflow"},
      {"HeldSpecificationTypeDepthOverflow",
       [&] {
         Assertion *a = AssertionNew();
         a->fp_spec_list = FPSpecListAppend(HeldSpec(AssertionNew(), AssertionNew()),
                                            a->fp_spec_list);
         // The held specification has one type binder, T. Starting at the largest depth, that
         // single step is enough to overflow.
         AsrtCloseTypeVar(a, 1, UINT64_MAX);
       },
       "binder depth overflow"},
      {"FunctionPointerPredicateBinderWithAConstant",
       [&] {
         FPSpec *fp = CreateFPSpecPred(Id("S"), PolyTypeListNew(), List({}));
         // Closing the name S turns the head of the predicate into #0. The opening then meets a
         // constant there, which has no head to take over.
         FPSpecClose(fp, Id("S"));
         ExprVal *c = C(1);
         FPSpecOpen(fp, c);
       },
       "cannot instantiate a predicate binder with a non-predicate expression"},
      {"AppliedTypeBinderWithAnArrow",
       [&] {
         // Only the reference is taken from TBound(0), to build #0 applied to Z. An arrow type has
         // no place for a further argument, so it cannot stand in for that head.
         PolyType *t = PolyTypeNewAppOf(TBound(0)->head, Types({TZ()}));
         PolyType *arrow = PolyTypeNewArrow(TZ(), TZ());
         PolyTypeOpen(t, arrow);
       },
       "cannot instantiate an applied type binder with a non-constructor type"},
      {"TypeReplacementNotLocallyClosed",
       [&] { PolyTypeOpen(TZ(), TBound(0)); },
       "opening a type binder requires a locally closed replacement"},
      {"GivenTypeDeclaration",
       [&] {
         Assertion *a = AssertionNew();
         // Closing numbers the givens as term binders, so a type declaration among them is
         // refused. The context group is where the tests above declare types.
         BinderGroupAddType(&a->given_vars, 5, "T", CoreKindNewStar());
         AsrtCloseTermBinders(a);
       },
       "term binder group contains a type declaration"},
      {"UninstantiatedExistentialType",
       [&] {
         Assertion *a = AssertionNew();
         ClosedBinder b{};
         // The existential's type is itself still the index #0. Freshening would have to give a
         // new variable this type, which it cannot do before the type is filled in.
         ClosedBinderInitTerm(&b, "x", CoreTypeNewBoundRef(0));
         ClosedBinderListAppend(&a->closed_exists, b);
         AsrtListFreshenBinders(AssertionListPrepend(a, nullptr), &env);
       },
       "cannot open an uninstantiated term-binder type"},
      {"LocalStorageNotInitialized",
       [&] {
         Assertion *a = AssertionNew();
         // The reset changes state shared by the whole process, which is harmless here because it
         // happens in the child. Closing then fails although no local was ever inserted.
         AssertionLocalListCallbacksReset();
         AsrtCloseVar(a, Id("x"));
       },
       "local storage interface is not initialized"},
      {"UnknownExpressionInTypeTraversal",
       [&] {
         ExprVal *e = C(1);
         // The tag is overwritten by hand on a finished node to get a kind of expression the
         // traversal does not handle.
         e->tag = 12;
         PolyType *z = TZ();
         TypeBinderAction open{};
         open.mode = TYPE_BINDER_OPEN;
         open.replacement = z;
         ExprValTypeBinderTraverse(e, 0, &open);
       },
       "unknown expression in type-binder traversal"},
      {"UnknownPropositionInTypeTraversal",
       [&] {
         Prop *p = PropNewTrue();
         p->tag = 8;
         // The action can stay zeroed, since the walk has to stop at the tag of the proposition
         // before the action is of any use.
         TypeBinderAction close{};
         PropTypeBinderTraverse(p, 0, &close);
       },
       "unknown proposition in type-binder traversal"},
      {"UnknownSeparationInTypeTraversal",
       [&] {
         Assertion *a = AssertionNew();
         AssertionAddSep(a, SPred("R", {}));
         a->sep_list->sep->tag = 4;
         AsrtCloseTypeVar(a, 1, 0);
       },
       "unknown separation in type-binder traversal"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
