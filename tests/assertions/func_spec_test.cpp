// Function and function-pointer specifications: reserved-name prefixes,
// equality, substitution, the name checks and the specification records of
// the environment.
#include "assertions/func_spec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/renaming.h"
#include "tests/assertions/logic_fixture.h"

namespace {

using FuncSpecTest = LogicEnvTest;
using FuncSpecDeathTest = LogicEnvTest;

// Adds one shared int type and a set of builders to the logic environment. The builders hand
// ownership to the caller, and Func consumes the specification chain it is given, so calls can be
// nested as in Func(Spec("default")) without a leak.
class SpecTest : public LogicEnvTest {
 protected:
  CType *result = nullptr;

  void SetUp() override {
    LogicEnvTest::SetUp();
    result = CTypeBasic(CTYPE_INT);
    // The fixture takes a reference of its own, matched by the CTypeRelease in TearDown, so result
    // stays valid while specifications and function records that share it come and go within a
    // test.
    result->references++;
  }
  void TearDown() override {
    CTypeRelease(result);
    LogicEnvTest::TearDown();
  }

  // A specification with one parameter binder a : Z, one With binder w : Z,
  // Require (P #0) and Ensure (Q #0).
  FuncSpec *Spec(const char *name) {
    FuncSpec *s = static_cast<FuncSpec *>(xmalloc(sizeof(FuncSpec)));
    // Zeroing leaves next, derived_by, canonical and fp_spec_id empty, so a test sets just the
    // fields it is about. The binder lists still need their own init calls before anything is
    // appended.
    memset(static_cast<void *>(s), 0, sizeof(FuncSpec));
    ClosedBinderListInit(&s->type_binders);
    ClosedBinderListInit(&s->with_binders);
    ClosedBinderListInit(&s->param_binders);
    AddBinder(&s->with_binders, "w", CZ());
    // The count is a field apart from the list itself. Adding a binder with AddBinder does not
    // update it, and the equality below ignores it.
    s->with_count = 1;
    AddBinder(&s->param_binders, "a", CZ());
    s->require = Branch("P");
    s->post.ensure = Branch("Q");
    s->name = xstrdup(name);
    return s;
  }
  static void AddBinder(ClosedBinderList *list, const char *name, CoreType *type) {
    ClosedBinder b{};
    ClosedBinderInitTerm(&b, name, type);
    ClosedBinderListAppend(list, b);
  }
  // Bound(0) is an index to an enclosing binder and not a variable id. The body therefore stays
  // the same when a binder is given another name, which the BinderNames case relies on.
  AssertionList *Branch(const char *pred) {
    Assertion *a = AssertionNew();
    AssertionAddProp(a, PropNewPred(Id(pred), PolyTypeListNew(), List({Bound(0)})));
    return AssertionListPrepend(a, nullptr);
  }
  // An FP_SPEC_FUNC of function f at address p with the given specifications.
  FPSpec *Func(FuncSpec *specs, const char *addr = "p") {
    // The record lives on the stack and its specifications are freed before the return, so the
    // tests hold as long as CreateFPSpec keeps its own copy of what it needs from both.
    func_info info{};
    info.id = 77;
    info.name = const_cast<char *>("f");
    info.result = result;
    info.specs = specs;
    FPSpec *fp = CreateFPSpec(V(addr), &info);
    FuncSpecListFree(specs);
    return fp;
  }
  // The same name gives the same predicate id on a second call, which is why two separately built
  // PredSpec("F", V("p")) compare equal.
  FPSpec *PredSpec(const char *name, ExprVal *arg) {
    return CreateFPSpecPred(Id(name), PolyTypeListNew(), List({arg}));
  }
};

// A prefix is returned for a reserved word and also for a name that already starts with orvo_.
// Prepending it turns fun into orvo_fun and a given orvo_fun into orvo_orvo_fun, so the two stay
// apart.
TEST(CoqReservedNamePrefixTest, ReservedWordsAndThePrefix) {
  const char *const reserved[] = {
      "ALL",      "Assertion", "Axiom",  "CoFixpoint", "Definition", "EX",     "Fixpoint",
      "Hypothesis", "Padding", "Parameter", "Prop",    "SProp",      "Set",    "TT",
      "Theorem",  "Type",      "Variable", "_",        "as",         "at",     "by",
      "cofix",    "else",      "end",    "exists",     "exists2",    "fix",    "fn",
      "for",      "forall",    "fun",    "if",         "in",         "let",    "match",
      "mod",      "return",    "sizeof", "then",       "using",      "where",  "with",
  };
  // Pins the size of the table, so a row lost or added by accident shows up here even though the
  // loop would still pass.
  EXPECT_EQ(sizeof(reserved) / sizeof(reserved[0]), 42u);
  for (const char *word : reserved) EXPECT_STREQ(CoqReservedNamePrefix(word), "orvo_") << word;
  struct Case {
    const char *name;
    const char *want;
  };
  // The match is on the whole word and minds case: Forall and forall_ get no prefix although
  // forall does. The bare orvo lacks the underscore, so it does not count as prefixed either.
  const Case cases[] = {{"orvo_x", "orvo_"}, {"orvo_", "orvo_"}, {"Forall", ""}, {"x", ""},
                        {"forall_", ""},     {"orvo", ""},       {"", ""}};
  for (const Case &c : cases) EXPECT_STREQ(CoqReservedNamePrefix(c.name), c.want) << c.name;
}

// Shows which parts decide equality. Names, derived_by and with_count may differ freely. The
// return kind, the number and types of the binders and the condition bodies must agree.
TEST_F(SpecTest, FunctionFormEquality) {
  struct Case {
    const char *name;
    std::function<void(FuncSpec *)> change;
    bool want;
  };
  const Case cases[] = {
      {"Same", [](FuncSpec *) {}, true},
      {"BinderNames",
       [](FuncSpec *s) {
         // The binder owns its name on the heap, so the old one is freed first and the new one
         // must be heap allocated too, because freeing the specification will free it.
         free(ClosedBinderListAt(&s->param_binders, 0)->name);
         ClosedBinderListAt(&s->param_binders, 0)->name = xstrdup("b");
       },
       true},
      {"SpecificationAndDerivedByNames",
       [](FuncSpec *s) {
         free(s->name);
         s->name = xstrdup("other");
         s->derived_by = xstrdup("base");
       },
       true},
      {"WithCountField", [](FuncSpec *s) { s->with_count = 5; }, true},
      {"ReturnKind",
       [](FuncSpec *s) { SpecReturnInitExpr(&s->post.ret, ExprValNewConst(0)); }, false},
      {"NumberOfWithBinders", [](FuncSpec *s) { AddBinder(&s->with_binders, "v", CZ()); },
       false},
      {"ParameterType",
       [](FuncSpec *s) {
         ClosedBinder *b = ClosedBinderListAt(&s->param_binders, 0);
         // The binder holds a reference to its type. It is released before the pointer is
         // overwritten, and the one returned by CNat takes its place.
         CoreTypeRelease(b->type);
         b->type = CNat();
       },
       false},
      {"EnsureBranch",
       [&](FuncSpec *s) {
         AssertionListFree(s->post.ensure);
         s->post.ensure = Branch("P");
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FuncSpec *changed = Spec("default");
    // The change has to come before Func, which copies the specification and then frees the one
    // passed in. A later edit would touch freed memory.
    c.change(changed);
    FPSpec *a = Func(Spec("default"));
    FPSpec *b = Func(changed);
    EXPECT_EQ(FPSpecFuncEqual(a, b), c.want);
    // The arguments are swapped compared with the line above, so one pass checks both entry points
    // and also that the order of the operands does not matter.
    EXPECT_EQ(FPSpecEqual(b, a), c.want);
    FPSpec *copy = FPSpecDeepCopy(b);
    EXPECT_TRUE(FPSpecEqual(copy, b));
    // Equality ignores names, so a copy that lost one would still pass the check above. Comparing
    // the dumps as well catches it.
    EXPECT_EQ(DumpFPSpec(copy, &env), DumpFPSpec(b, &env));
    FPSpecFree(a);
    FPSpecFree(b);
    FPSpecFree(copy);
  }
}

TEST_F(SpecTest, FunctionAndPredicateFormsDiffer) {
  FPSpec *func = Func(Spec("default"));
  FPSpec *pred = PredSpec("F", V("p"));
  FPSpec *pred2 = PredSpec("F", V("p"));
  EXPECT_FALSE(FPSpecEqual(func, pred));
  EXPECT_FALSE(FPSpecEqual(pred, func));
  EXPECT_TRUE(FPSpecEqual(pred, pred2));
  EXPECT_FALSE(FPSpecEqual(func, nullptr));
  // Null equals nothing here, not even another null. The list comparisons behave differently: two
  // null lists are equal.
  EXPECT_FALSE(FPSpecEqual(nullptr, nullptr));
  EXPECT_TRUE(FPSpecIsFunc(func) && FPSpecIsPred(pred) && !FPSpecIsFunc(nullptr));
  // The list takes over func and pred, and FPSpecListFree releases them at the end. The equal
  // pred2 stays outside, to be searched for by value and freed on its own.
  FPSpecList *list = FPSpecListAppend(func, FPSpecListAppend(pred, nullptr));
  ExprPtr p(V("p")), q(V("q"));
  EXPECT_NE(FPSpecListFindFuncByAddr(p.get(), list), nullptr);
  EXPECT_STREQ(FPSpecListFindFuncByAddr(p.get(), list)->name, "f");
  EXPECT_EQ(FPSpecListFindFuncByAddr(q.get(), list), nullptr);
  EXPECT_TRUE(FPSpecListContainsPred(pred2, list));
  // The very same func pointer is in the list, yet the answer is false, because the search
  // considers predicate forms and skips function forms.
  EXPECT_FALSE(FPSpecListContainsPred(func, list));
  int visited = 0;
  // The count is one for F applied to p: the argument is visited, while the predicate head is held
  // as an id and does not count as a term.
  FPSpecForEachTerm(pred2, [](ExprVal *, void *data) { ++*static_cast<int *>(data); }, &visited);
  EXPECT_EQ(visited, 1);
  FPSpecFree(pred2);
  FPSpecListFree(list);
}

TEST_F(SpecTest, UnorderedListEquality) {
  // Builders instead of ready objects, because a list owns its elements and frees them, so one
  // specification must not be put into two lists.
  auto P = [&] { return PredSpec("P", C(1)); };
  auto Q = [&] { return PredSpec("Q", C(2)); };
  struct Case {
    const char *name;
    std::function<FPSpecList *()> a, b;
    bool want;
  };
  const Case cases[] = {
      {"Reordered", [&] { return FPSpecListAppend(Q(), FPSpecListAppend(P(), nullptr)); },
       [&] { return FPSpecListAppend(P(), FPSpecListAppend(Q(), nullptr)); }, true},
      {"Duplicates", [&] { return FPSpecListAppend(P(), nullptr); },
       [&] { return FPSpecListAppend(P(), FPSpecListAppend(P(), nullptr)); }, false},
      {"NullAndEmpty", [] { return nullptr; }, [] { return FPSpecListNew(); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FPSpecList *a = c.a(), *b = c.b();
    EXPECT_EQ(FPSpecListEqualUnordered(a, b), c.want);
    // Asked in both directions because a one-way search would be fooled by duplicates: every
    // element of [P, P] is found in [P], yet the lists differ as multisets.
    EXPECT_EQ(FPSpecListEqualUnordered(b, a), c.want);
    FPSpecListFree(a);
    FPSpecListFree(b);
  }
}

TEST_F(SpecTest, AssertionListEquality) {
  // Gives the branch a name and a context binder taken from the same word, so "one" and "two"
  // differ in exactly the parts that equality is expected to skip.
  auto make = [&](const char *branch, bool swapped) {
    Assertion *a = AssertionNew();
    a->branch_name = xstrdup(branch);
    BinderGroupAddTerm(&a->context_binders, Id(branch), branch, CZ());
    Prop *x = Pred("X", {}), *y = Pred("Y", {});
    AssertionAddProp(a, swapped ? y : x);
    AssertionAddProp(a, swapped ? x : y);
    AssertionAddSep(a, SPred("A", {}));
    AssertionAddSep(a, SPred("B", {}));
    return AssertionListPrepend(a, nullptr);
  };
  AssertionListPtr one(make("one", false)), two(make("two", false)), swapped(make("one", true));
  EXPECT_TRUE(AssertionListEqual(one.get(), two.get()));  // names and context ignored
  EXPECT_FALSE(AssertionListEqual(one.get(), swapped.get()));  // proposition order counts
  // Prepends an empty assertion, so the list has two elements against one and must differ although
  // its tail matches.
  AssertionListPtr longer(AssertionListPrepend(AssertionNew(), make("one", false)));
  EXPECT_FALSE(AssertionListEqual(one.get(), longer.get()));
  Assertion *second = longer->next->assertion;
  // Swaps the atoms held by the two nodes and leaves the nodes in place, turning A, B into B, A
  // without touching ownership.
  std::swap(second->sep_list->sep, second->sep_list->next->sep);
  // The tail is copied because longer still owns those nodes. Wrapping longer->next itself would
  // free them twice.
  AssertionListPtr tail(AssertionListDeepCopy(longer->next));
  EXPECT_TRUE(AssertionListEqual(tail.get(), one.get()));  // atoms are a multiset
  EXPECT_TRUE(AssertionListEqual(nullptr, nullptr));
  EXPECT_FALSE(AssertionListEqual(one.get(), nullptr));

  BinderGroup g1, g2;
  BinderGroupInit(&g1);
  BinderGroupInit(&g2);
  BinderGroupAddTerm(&g1, 1, "x", CZ());
  BinderGroupAddTerm(&g2, 2, "y", CZ());
  // Ids 1 and 2 and the names x and y differ, but both groups hold one term binder of type Z,
  // which is all that is compared. The type binder added next makes them unequal.
  EXPECT_TRUE(BinderGroupEqualTypes(&g1, &g2));
  BinderGroupAddType(&g2, 3, "T", CoreKindNewStar());
  EXPECT_FALSE(BinderGroupEqualTypes(&g1, &g2));
  BinderGroupFree(&g1);
  BinderGroupFree(&g2);
}

TEST_F(SpecTest, SubstitutionReheadsPredicateForms) {
  FPSpecList *list = FPSpecListAppend(PredSpec("F", V("x")), nullptr);
  // The list already exists, so the append extends it in place and the result can be dropped. From
  // here head is the predicate form and tail the function form.
  FPSpecListAppend(Func(Spec("default"), "x"), list);
  ExprPtr f(V("F")), ga(App("G", {V("a")}));
  // Replacing the head F by the application G a merges the two argument lists: a comes first and
  // the old argument x follows, so F x becomes G a x and not a nested application.
  FPSpecListSubst(list, f.get(), ga.get(), &env);
  EXPECT_EQ(DumpFPSpec(list->head->spec, &env), "fp_pred G\n  app a\n  app x\n");
  ExprPtr x(V("x")), q(V("q"));
  // A plain variable is replaced in the arguments of the predicate form and in the address of the
  // function form alike. The bodies refer to binders by index, so they are unchanged.
  FPSpecListSubst(list, x.get(), q.get(), &env);
  EXPECT_EQ(DumpFPSpec(list->head->spec, &env), "fp_pred G\n  app a\n  app q\n");
  EXPECT_EQ(DumpFPSpec(list->tail->spec, &env),
            "fp_func f\n"
            "  app q\n"
            "  func_spec default with_count=1\n"
            "    with w : Z\n"
            "    params a : Z\n"
            "    require\n"
            "      assertion\n"
            "        pred P\n"
            "          app #0\n"
            "    ensure\n"
            "      assertion\n"
            "        pred Q\n"
            "          app #0\n");
  PolyType *z = TZ(), *nat = TNat();
  // Type substitution goes further than the address: it rewrites the binder types inside the held
  // specification, turning a : Z into a : nat. The pattern and replacement remain the caller's to
  // free.
  FPSpecListSubstPolyType(list, z, nat, &env);
  EXPECT_NE(DumpFPSpec(list->tail->spec, &env).find("params a : nat"), std::string::npos);
  PolyTypeFree(z);
  PolyTypeFree(nat);
  EXPECT_EQ(FPSpecListSubst(nullptr, x.get(), q.get(), &env), nullptr);
  FPSpecListFree(list);
}

TEST_F(SpecTest, CopiesAndReturnParts) {
  FuncSpec *s = Spec("s1");
  ClosedBinder r{};
  ClosedBinderInitTerm(&r, "__return", CZ());
  SpecReturnInitValue(&s->post.ret, r);
  s->next = Spec("s2");
  SpecReturnInitExpr(&s->next->post.ret, Add(Bound(0), C(1)));
  FuncSpec *copy = FuncSpecListDeepCopy(s);
  // Comparing dumps covers the whole chain, with one return kind in each node: a named value in s1
  // and an expression over a binder index in s2.
  EXPECT_EQ(D(copy) + D(copy->next), D(s) + D(s->next));
  EXPECT_NE(D(copy).find("return value __return : Z"), std::string::npos);
  EXPECT_NE(D(copy->next).find("return expr\n    add\n      app #0\n      const 1\n"),
            std::string::npos);
  SpecReturn none{};
  // The copy is independent of its source. Disposing it resets its kind to SPEC_RETURN_NONE and
  // leaves s->next intact for the list free below.
  SpecReturnCopy(&none, &s->next->post.ret);
  EXPECT_EQ(none.kind, SPEC_RETURN_EXPR);
  SpecReturnDispose(&none);
  EXPECT_EQ(none.kind, SPEC_RETURN_NONE);
  FuncSpecListFree(s);
  FuncSpecListFree(copy);
  FuncSpecFree(nullptr);
  EXPECT_EQ(FuncSpecDeepCopy(nullptr), nullptr);
}

TEST_F(SpecTest, EnvironmentRecordsSpecifications) {
  FuncSpec *specs = Spec("a");
  specs->next = Spec("b");
  func_info *f = EnvNewFuncInfo(const_cast<char *>("f"), result, nullptr, specs, &env);
  // The lookup returns the node of the recorded chain itself and not a copy, so a caller may go on
  // to change or register it. An unknown name or a null function gives null.
  EXPECT_EQ(FuncInfoFindSpecByName(f, "b"), specs->next);
  EXPECT_EQ(FuncInfoFindSpecByName(f, "a"), specs);
  EXPECT_EQ(FuncInfoFindSpecByName(f, "c"), nullptr);
  EXPECT_EQ(FuncInfoFindSpecByName(nullptr, "a"), nullptr);
  FuncSpecListCheckNames(specs, nullptr);
  // The environment owns the chain from here on: EnvFree releases it.
}

// Registering a specification creates an extern constant with two spellings: an internal one
// joined by :: and a display one joined by dots. Reserved words are prefixed part by part, so fun
// with default gives FnPtrSpec::orvo_fun::default.
TEST_F(SpecTest, FunctionPointerConstants) {
  struct Case {
    const char *name;
    const char *func;
    const char *spec;
    const char *internal;
    const char *display;
  };
  const Case cases[] = {
      {"Plain", "f", "s", "FnPtrSpec::f::s", "FnPtrSpec.f.s"},
      {"ReservedFunctionName", "fun", "default", "FnPtrSpec::orvo_fun::default",
       "FnPtrSpec.orvo_fun.default"},
      {"ReservedSpecificationName", "g", "exists", "FnPtrSpec::g::orvo_exists",
       "FnPtrSpec.g.orvo_exists"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FuncSpec *spec = Spec(c.spec);
    func_info *f = EnvNewFuncInfo(const_cast<char *>(c.func), result, nullptr, spec, &env);
    EnvRegisterFnPtrSpec(f, spec, &env);
    // Zero means not registered, so a real constant must have another id. Registering again keeps
    // the id already stored in the specification.
    ASSERT_NE(spec->fp_spec_id, 0u);
    uint32_t id = spec->fp_spec_id;
    EnvRegisterFnPtrSpec(f, spec, &env);  // once only
    EXPECT_EQ(spec->fp_spec_id, id);
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(id), &env);
    ASSERT_NE(var, nullptr);
    EXPECT_STREQ(var->name, c.internal);
    EXPECT_EQ(var->category, LOGIC_EXTERN);
    EXPECT_EQ(var->func, f);
    EXPECT_EQ(var->spec, spec);
    EXPECT_EQ(CoreTypeFreeId(LogicVarCoreType(var)), 111u);
    // The variable carries the internal name, yet looking up the display name finds it too, and
    // the renaming table maps the first to the second.
    EXPECT_EQ(EnvLookupLogicVar(c.display, &env), var);
    EXPECT_STREQ(EnvFindCoqRenaming(c.internal, &env), c.display);
  }
  struct Missing {
    const char *name;
    bool require;
  };
  for (const Missing &m : {Missing{"NoRequire", false}, Missing{"NoEnsure", true}}) {
    SCOPED_TRACE(m.name);
    FuncSpec *spec = Spec("t");
    // The flag tells whether Require is kept, so true drops Ensure and false drops Require. With
    // either one gone no constant is made and the id stays zero.
    AssertionList **gone = m.require ? &spec->post.ensure : &spec->require;
    // The pointer is cleared right after the free because the environment will own spec and
    // release its branches later.
    AssertionListFree(*gone);
    *gone = nullptr;
    func_info *f = EnvNewFuncInfo(const_cast<char *>("h"), result, nullptr, spec, &env);
    EnvRegisterFnPtrSpec(f, spec, &env);
    EXPECT_EQ(spec->fp_spec_id, 0u);
  }
}

// A specification written again on a later head: the same name, canonical
// text and base make it the earlier one (dropped, the earlier kept); another
// text, another base or no text at all stop with both places named.
TEST_F(SpecTest, RestatedSpecifications) {
  auto written = [&](const char *name, const char *canonical, const char *base, int32_t line) {
    FuncSpec *s = Spec(name);
    s->canonical = canonical != nullptr ? xstrdup(canonical) : nullptr;
    s->derived_by = base != nullptr ? xstrdup(base) : nullptr;
    // The file name points to a literal while the other strings are heap copies. FuncSpecFree is
    // called on these records, so it must not free written_file.
    s->written_file = "h.h";
    s->written_line = line;
    return s;
  };
  FuncSpec *earlier = written("a", "T1", nullptr, 1);
  earlier->next = written("b", "T2", "a", 2);

  FuncSpec *again = written("a", "T1", nullptr, 7);
  again->next = written("c", "T1", nullptr, 8);
  again->next->next = written("b", "T2", "a", 9);
  // From a, c, b the entries a and b match earlier ones and go, which leaves c. It shares the text
  // T1 with a but has a new name, and the name is what is looked up first. The call consumes the
  // chain, so just the remainder is freed here.
  FuncSpec *left = FuncSpecListDropRestated(again, earlier);
  ASSERT_NE(left, nullptr);
  EXPECT_STREQ(left->name, "c");
  EXPECT_EQ(left->next, nullptr);
  FuncSpecListFree(left);

  FuncSpec *same = written("b", "T2", "a", 9);
  EXPECT_EQ(FuncSpecRestated(same, earlier), earlier->next);
  FuncSpecFree(same);
  // The text T2 is known under the name b, but d is a new name, so this is a new specification and
  // no restatement.
  FuncSpec *fresh = written("d", "T2", nullptr, 9);
  EXPECT_EQ(FuncSpecRestated(fresh, earlier), nullptr);
  FuncSpecFree(fresh);

  // Copies keep what a later head is compared with.
  FuncSpec *copy = FuncSpecDeepCopy(earlier->next);
  EXPECT_STREQ(copy->canonical, "T2");
  EXPECT_STREQ(copy->written_file, "h.h");
  EXPECT_EQ(copy->written_line, 2);
  FuncSpecFree(copy);

  struct Case {
    const char *name;
    const char *spec, *canonical, *base;
    const char *message;
  };
  // A missing text counts as a different text, and a missing base as a different base: b was
  // written with base a, so both c and null are refused.
  const Case cases[] = {
      {"OtherText", "a", "T9", nullptr,
       "Specification `a' first written at h.h:1\nWritten again at h.h:5 with another contract\n"},
      {"NoText", "a", nullptr, nullptr,
       "Specification `a' first written at h.h:1\nWritten again at h.h:5 with another contract\n"},
      {"OtherBase", "b", "T2", "c",
       "Specification `b' first written at h.h:2\nWritten again at h.h:5 with another base "
       "specification\n"},
      {"BaseDropped", "b", "T2", nullptr,
       "Specification `b' first written at h.h:2\nWritten again at h.h:5 with another base "
       "specification\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The call exits in a child process, so the parent's earlier chain is untouched and can serve
    // every row before it is freed once at the end.
    EXPECT_EXIT(FuncSpecListDropRestated(written(c.spec, c.canonical, c.base, 5), earlier),
                testing::ExitedWithCode(1),
                std::string("Redefinition of function specs ") + c.spec + "[^\n]*\n" + c.message);
  }
  FuncSpecListFree(earlier);
}

TEST_F(SpecTest, NameChecksAndReturnFailures) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  const Case cases[] = {
      {"RepeatedInOneList",
       [&] {
         FuncSpec *s = Spec("default");
         s->next = Spec("default");
         FuncSpecListCheckNames(s, nullptr);
       },
       "Redefinition of function specs default"},
      {"FoundInTheSecondList", [&] { FuncSpecListCheckNames(Spec("a"), Spec("a")); },
       "Redefinition of function specs a"},
      {"EnvironmentRecordsTwoOfOneName",
       [&] {
         FuncSpec *s = Spec("default");
         s->next = Spec("default");
         EnvNewFuncInfo(const_cast<char *>("f"), result, nullptr, s, &env);
       },
       "Redefinition of function specs default"},
      {"Unnamed",
       [&] {
         FuncSpec *s = Spec("a");
         free(s->name);
         s->name = nullptr;
         FuncSpecDeepCopy(s);
       },
       "function specification has no name"},
      {"ExpressionReturnWithoutValue",
       [&] {
         FuncSpec *s = Spec("a");
         // Sets the kind by hand, past SpecReturnInitExpr, to reach a record without an expression
         // and show that copying checks it as well.
         s->post.ret.kind = SPEC_RETURN_EXPR;
         FuncSpecDeepCopy(s);
       },
       "expression return requires a value"},
      {"InitExpressionReturnWithoutValue",
       [] {
         SpecReturn r{};
         SpecReturnInitExpr(&r, nullptr);
       },
       "expression return requires a value"},
      {"InvalidReturnKind",
       [] {
         SpecReturn r{}, out{};
         r.kind = 3;
         SpecReturnCopy(&out, &r);
       },
       "invalid spec return kind"},
      {"CreateWithoutAddress", [] { CreateFPSpec(nullptr, nullptr); },
       "CreateFPSpec requires a non-NULL address and function"},
      {"CopyOfUnknownKind",
       [&] {
         FPSpec *p = PredSpec("P", C(1));
         p->kind = 2;
         FPSpecDeepCopy(p);
       },
       "Unknown function pointer specification kind"},
      {"SubstitutionIntoHeldSpecificationsWithABoundPattern",
       [&] {
         FPSpecList *list = FPSpecListAppend(Func(Spec("default")), nullptr);
         // A loose index as pattern would mean a different binder at each depth of the held
         // specification, so the substitution stops with an error instead of guessing.
         ExprVal *bound = Bound(0);
         ExprVal *c = C(1);
         FPSpecListSubst(list, bound, c, &env);
       },
       "substitution under a binder needs locally closed terms"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
