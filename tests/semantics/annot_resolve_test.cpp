// Annotation name resolution, logic types, `__return', binder declarations,
// branch counting and array bounds inside annotation type names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/semantics/annot_support.h"

namespace {

using annot_test::Show;
using annot_test::SpecSession;
using sem_test::FatalOf;
using sem_test::Kept;

// One table row: `require` replaces REQ in the default prototype, and `expected` must equal what
// ResolvedOrFatal returns for it. Both are plain pointers, so any string behind them must outlive
// the table.
struct ResolveRow {
  const char *require;
  const char *expected;  // the resolved form, or the fatal message and hints
};

// Everything that follows the first line of the undeclared-identifier message. The test puts the
// first line in front of it, because this is an array and not a literal that could be joined at
// compile time.
const char kUndeclaredHint[] =
    "Identifier `y' was used inside an annotation, but it is not in the current C variable, "
    "enumerator, or logic-variable scope.\nIf this is a program value, declare it in C before "
    "this annotation. If it is a logical value, bind it with `exists y, ...' or `forall y, "
    "...'.\n";
const char kIndexHints[] =
    "Expression: program variable `p' indexed with `[]' inside an annotation.\n"
    "Annotation `[]' indexing is only allowed for logic variables or logic list values. "
    "Describe program memory with predicates such as `data_at', `store_*', `Arr', or "
    "`pointer_offset' instead.\n";

// One child run: the resolved form it prints, or its fatal message.
std::string ResolvedOrFatal(const std::string &require) {
  // A fatal error ends the process, so each text is resolved in a child. Reaching exit(0) means
  // that no pass stopped. Since exit does not return, no destructor of this lambda's locals would
  // run, and the session lives on the heap.
  ChildResult r = RunInChild([&] {
    PlainOutput = 1;
    auto *s = Kept(new SpecSession);
    s->LoadParts(require);
    s->ResolveBoth();
    printf("%s", Show(s->Require()).c_str());
    fflush(stdout);
    exit(0);
  });
  // The exit code picks the result: 0 gives the printed tree, 1 gives the fatal message without
  // its location, and any other code gets an `<exit N>` prefix, so that a crash is not mistaken
  // for either.
  if (r.exitCode == 0) return r.out;
  if (r.exitCode != 1) return "<exit " + std::to_string(r.exitCode) + ">" + r.err;
  return sem_test::WithoutLocation(r.err);
}

TEST(AnnotResolveTest, NamesResolveOrStopWithTheirMessages) {
  // This string and `indexing` must stay alive until the loop ends, because the rows keep only
  // their c_str() pointers.
  const std::string undeclared =
      std::string("Use of undeclared identifier `y'\n") + kUndeclaredHint;
  const std::string indexing =
      std::string("Indexing program variable `p' with `[]' is not allowed inside an annotation\n") +
      kIndexHints;
  // Names come from kDecls and kProto. `#x` skips the parameter and finds the global `long x`,
  // while `##x` has no further level to go to. Both records have a field `f`, and T is declared
  // later, so `v.f` shows [T]. A written base such as `{S.f}` adds the record {S} but leaves the
  // field shown as [T] at this stage. An unknown field after a plain dot stays unbound as [?],
  // whereas `->`, field_addr and a written base stop on it.
  const ResolveRow rows[] = {
      {"x > 0", "(pv:x:int32 > 0)"},
      // A logic variable of an inner scope hides the C parameter.
      {"exists x, x > 0", "exists x:x. (lv:x/LOGIC_USER_EXISTS > 0)"},
      {"forall (i : Z), i > x", "forall i:Z. (lv:i/LOGIC_FORALL > pv:x:int32)"},
      {"forall (u : {B} -> list B), u == u",
       "forall u:(list B). (lv:u/LOGIC_FORALL == lv:u/LOGIC_FORALL)"},
      {"l == l && k == n", "((lv:l/LOGIC_FREE == lv:l/LOGIC_FREE) && (lv:k/LOGIC_FREE == lv:n/LOGIC_FREE))"},
      {"x == E1", "(pv:x:int32 == en:E1=7)"},
      {"old(x) == 1",
       "Invalid use of `old' in annotation\n"
       "`old(x)' is not annotation syntax. To refer to the logical value bound to a function "
       "parameter by the current specification, write `x@pre'.\n"},
      {"y > 0", undeclared.c_str()},
      {"#x > 0", "(pv:x:long > 0)"},
      {"##x > 0", "Shadow level exceeds"},
      {"#l > 0", "Shadow level exceeds"},
      {"l[0] == 1", "(lv:l/LOGIC_FREE[0] == 1)"},
      {"p[0] == 1", indexing.c_str()},
      {"(p : Z)[0] == 1", indexing.c_str()},
      {"p@pre[0] == 1", indexing.c_str()},
      {"s->g == 1", "(pv:s:struct S *->g[S] == 1)"},
      // Without a written base the innermost field of the name is bound.
      {"v.f == 1", "(pv:v:struct S.f[T] == 1)"},
      {"v.zz == 1", "(pv:v:struct S.zz[?] == 1)"},
      {"s->zz == 1", "No such member `zz'"},
      {"field_addr(s, zz) == p", "No such member `zz'"},
      {"v.{S.f} == 1", "(pv:v:struct S.f[T]{S} == 1)"},
      {"v.{SS.g} == 1", "(pv:v:struct S.g[S]{S} == 1)"},
      {"s->{struct S.g} == 1", "(pv:s:struct S *->g[S]{S} == 1)"},
      {"v.{S.zz} == 1", "No such member `zz'"},
      {"v.{Q.f} == 1", "No such struct `Q' or union `Q'"},
      {"v.{I.f} == 1", "Member reference base type is not a structure or union"},
      {"v.{int.f} == 1", "Member reference base type is not a structure or union"},
      {"__return == 0", "(__return:int32 == 0)"},
  };
  // Each row runs in a child of its own, so a row that ends in a fatal error does not keep the
  // later rows from running.
  for (const ResolveRow &r : rows) {
    SCOPED_TRACE(r.require);
    EXPECT_EQ(ResolvedOrFatal(r.require), r.expected);
  }
}

// Trees the grammar does not build, handed to the resolution directly.
TEST(AnnotResolveTest, HandBuiltTrees) {
  struct Row {
    const char *name;
    // A function pointer rather than a finished tree: the lambdas capture nothing, and the tree is
    // built only inside the FatalOf call that resolves it.
    ParsedAssertion *(*build)();
    const char *expected;
  };
  // The indexing row wraps `p` in a branch qualifier and still expects the message for plain
  // `p[0]`: the check has to look through the wrapper to find the program variable.
  const Row rows[] = {
      {"shadow of a sum",
       [] {
         return ParsedAssertionShadow(ParsedAssertionBinary(
             PBO_ADD, ParsedAssertionVar(xstrdup("x")), ParsedAssertionIntLiteral(1)));
       },
       "Not shadowing a variable"},
      {"intrinsic id without extern variable",
       [] { return ParsedAssertionIntrinsicVar(100000, xstrdup("bogus")); },
       "Invalid intrinsic reference in annotation"},
      {"resolved logic variable",
       [] { return ParsedAssertionLogicVar(nullptr); },
       "Resolved logic variable appeared before annotation binding"},
      {"branch-qualified program variable indexed",
       [] {
         return ParsedAssertionIndex(
             ParsedAssertionBranchQualified(xstrdup("b"), ParsedAssertionVar(xstrdup("p"))),
             ParsedAssertionIntLiteral(0));
       },
       "Indexing program variable `p' with `[]' is not allowed inside an annotation\n"
       "Expression: program variable `p' indexed with `[]' inside an annotation.\n"
       "Annotation `[]' indexing is only allowed for logic variables or logic list values. "
       "Describe program memory with predicates such as `data_at', `store_*', `Arr', or "
       "`pointer_offset' instead.\n"},
      {"satisfies", [] {
         return ParsedAssertionSatisfies(
             ParsedAssertionVar(xstrdup("p")),
             ParsedTypeNameNew(ParsedTypeSpecBasic(PBT_INT), ParsedDeclaratorIdent(nullptr)),
             nullptr);
       },
       "Function declaration does not have function type"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(FatalOf([&] {
                auto *s = Kept(new SpecSession);
                // The text `emp` only serves to set up the scopes with the parameters and With
                // binders. The tree under test is the one from build().
                s->LoadParts("emp");
                ParsedAssertion *a = Kept(r.build());
                s->ResolvePart(a);
                exit(0);
              }),
              r.expected);
  }
}

TEST(AnnotResolveTest, IntrinsicIdsBecomeTheirLogicVariables) {
  SpecSession s;
  // Again only the scopes are needed. They supply the parameter `x` that the intrinsic is applied
  // to.
  s.LoadParts("emp");
  ParsedAssertion *a = ParsedAssertionApply(
      ParsedAssertionIntrinsicVar(PA_INTRINSIC_FP32, xstrdup("fp32")), ParsedAssertionVar(xstrdup("x")));
  s.ResolvePart(a);
  ASSERT_EQ(a->function->kind, PA_LOGIC_VAR);
  // The node must point at the environment's own variable for this id, not at a copy. Its written
  // name is gone after the binding, which the next check covers.
  EXPECT_EQ(a->function->logic_var, EnvFindLogicVarById(PA_INTRINSIC_FP32, s.env()));
  EXPECT_EQ(a->function->name, nullptr);
  EXPECT_EQ(a->argument->kind, PA_VAR);
  // This tree was built by hand and never hung into the session's specification, so the session's
  // destructor does not reach it and the test frees it.
  ParsedAssertionFree(a);
}

// The anonymous head of a "satisfies" annotation lowers a copy of its
// specification: the annotation's written one stays whole.
TEST(AnnotResolveTest, SatisfiesKeepsItsWrittenSpecification) {
  SpecSession s;
  // The whole Require part is a single "satisfies" node for the parameter `x`. The names `y` and
  // `v` belong to its nested specification and exist nowhere in the outer scopes.
  s.LoadParts("x |= int (int y) With (v : Z) Require y == v Ensure __return == v");
  ParsedAssertion *a = s.Require();
  ASSERT_EQ(a->kind, PA_SATISFIES);
  // Taken before resolution for the comparison at the end. Show prints a program variable without
  // a binding as `unbound`, so binding a name in the written tree itself would change these texts.
  std::string require = annot_test::Show(a->spec->require);
  std::string ensure = annot_test::Show(a->spec->ensure);
  s.ResolvePart(a);
  // The lowered copy hangs beside the written specification. The checks below make sure that
  // neither its parts nor its binders were moved out to build that copy.
  EXPECT_NE(a->resolved_spec, nullptr);
  ASSERT_NE(a->spec->require, nullptr);
  ASSERT_NE(a->spec->ensure, nullptr);
  EXPECT_NE(a->spec->binders, nullptr);
  EXPECT_EQ(annot_test::Show(a->spec->require), require);
  EXPECT_EQ(annot_test::Show(a->spec->ensure), ensure);
}

TEST(AnnotResolveTest, QuantifiersDeclareTheirVariablesInAScopeOfTheirOwn) {
  SpecSession s;
  s.LoadParts("exists (u : {B} -> list B), forall w, u == u && w == x");
  s.ResolveBoth();
  ParsedAssertion *q = s.Require();
  ASSERT_EQ(q->kind, PA_QUANT);
  // The outer quantifier's variable. Its category tells the two quantifiers apart:
  // LOGIC_USER_EXISTS here, LOGIC_FORALL for the inner one.
  LogicVar *u = q->bound_var;
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->category, LOGIC_USER_EXISTS);
  EXPECT_EQ(annot_test::AtypeText(q->binder_type), "(list B)");
  // The text `(list B)` alone does not show what B is. This check requires the argument to be a
  // quantified type variable, bound by the `{B}` in front of the type.
  EXPECT_EQ(AtypeResolve(q->binder_type)->app.argument->tag, ATYPE_QVAR);
  ParsedAssertion *inner = q->body;
  ASSERT_EQ(inner->kind, PA_QUANT);
  EXPECT_EQ(inner->bound_var->category, LOGIC_FORALL);
  // Without a written type: a unification variable named after the variable.
  EXPECT_EQ(inner->binder_type->tag, ATYPE_UVAR);
  EXPECT_STREQ(inner->binder_type->var.name, "w");
  // Both quantifiers are visible in the innermost body, and `x`, which neither of them binds,
  // still reaches the C parameter.
  EXPECT_EQ(Show(inner->body),
            "((lv:u/LOGIC_USER_EXISTS == lv:u/LOGIC_USER_EXISTS) && "
            "(lv:w/LOGIC_FORALL == pv:x:int32))");
  // The quantified names are gone from the scopes afterwards.
  EXPECT_EQ(EnvLookupLogicVar("u", s.env()), nullptr);
  EXPECT_EQ(EnvLookupLogicVar("w", s.env()), nullptr);
}

// ---- ResolveLogicType ------------------------------------------------------------

Atype *Named(const char *name) { return AtypeNewUnifVarCopyName(name, nullptr); }

// Builds a binder list in the order of `names`, with no kinds written. A null entry gives a binder
// without a name, which the error tests need.
ParsedTypeBinder *Binders(std::vector<const char *> names) {
  ParsedTypeBinder *list = nullptr;
  // Runs from the last name to the first because each Cons puts its binder at the front. Testing
  // before decrementing keeps the unsigned index from wrapping: three names give 2, 1, 0, and an
  // empty vector skips the loop.
  for (size_t i = names.size(); i-- > 0;) {
    list = ParsedTypeBinderCons(names[i] != nullptr ? xstrdup(names[i]) : nullptr, nullptr, list);
  }
  return list;
}

TEST(AnnotResolveTest, LogicTypesResolveBindersFirstThenAtypesThenDefinitions) {
  sem_test::Session session;
  SymbolEnv *env = &session.env;
  // A definition that an atype of the same name hides, and one of its own.
  Atype *list_z = AtypeNewApp(EnvPolyTypeList(&env->tables), EnvPolyTypeZ(&env->tables));
  // Defines `Z` as `list Z`, so the two readings of the name differ visibly: the atype is a
  // constant, the definition is a list application.
  EnvAddLogicTypeDef("Z", list_z, &env->ephemeral);
  EnvAddLogicTypeDef("zlist", list_z, &env->ephemeral);
  AtypeRelease(list_z);

  ParsedTypeBinder *binders = Binders({"A", "Z"});
  TypeParamList *quantified = nullptr;
  // Resolves `A -> Z -> zlist` under the binders A and Z. One type thus covers two of the lookup
  // steps: a binder ahead of an atype of the same name, and a definition when nothing else
  // matches.
  Atype *t = ResolveLogicType(
      binders, AtypeNewArrow(Named("A"), AtypeNewArrow(Named("Z"), Named("zlist"))), &quantified,
      env);
  // Z is the binder, not the atype; zlist is the definition's type.
  ASSERT_EQ(t->tag, ATYPE_ARROW);
  EXPECT_EQ(t->arrow.from->tag, ATYPE_QVAR);
  EXPECT_STREQ(t->arrow.from->var.name, "A");
  EXPECT_EQ(t->arrow.to->arrow.from->tag, ATYPE_QVAR);
  EXPECT_STREQ(t->arrow.to->arrow.from->var.name, "Z");
  EXPECT_EQ(annot_test::AtypeText(t->arrow.to->arrow.to), "(list Z)");
  // The quantified variables come in binder order, each shared with the type.
  ASSERT_NE(quantified, nullptr);
  ASSERT_NE(quantified->next, nullptr);
  // Pointer equality, not just equal names: the list entry and the occurrence in the type must be
  // one and the same node.
  EXPECT_EQ(quantified->type, t->arrow.from);
  EXPECT_EQ(quantified->next->type, t->arrow.to->arrow.from);
  EXPECT_EQ(quantified->next->next, nullptr);
  // Binders without kind got kind variables named after them.
  ASSERT_NE(binders->kind, nullptr);
  // The call leaves the binder list with the caller and fills in the missing kinds there, so the
  // list must stay alive up to these checks. It is freed at the end of the test.
  EXPECT_EQ(binders->kind->tag, KIND_VAR);
  EXPECT_STREQ(binders->next->kind->var.name, "Z");
  TypeParamListFree(quantified);
  AtypeRelease(t);

  // Without binders Z is the atype, ahead of the definition of that name.
  Atype *z = ResolveLogicType(nullptr, Named("Z"), nullptr, env);
  // If the definition had won, this would be the list application registered above instead of a
  // constant.
  ASSERT_EQ(z->tag, ATYPE_CONST);
  EXPECT_STREQ(z->cn.decl->name, "Z");
  AtypeRelease(z);
  ParsedTypeBinderListFree(binders);
}

TEST(AnnotResolveTest, LogicTypeErrors) {
  struct Row {
    const char *name;
    std::vector<const char *> binders;
    const char *type;  // null: no type
    const char *expected;
  };
  // In the first row the third binder repeats the first one with another in between, so comparing
  // neighbours would not be enough to find it.
  const Row rows[] = {
      {"redefinition", {"A", "B", "A"}, "A", "Redefinition of quantified type A"},
      {"nameless binder", {"A", nullptr}, "A", "Missing quantified type name"},
      {"undefined", {"A"}, "Foo", "Undefined identifier `Foo'"},
      {"missing type", {}, nullptr, "Missing assertion type"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(FatalOf([&] {
                auto *session = Kept(new sem_test::Session);
                ResolveLogicType(Kept(Binders(r.binders)), r.type != nullptr ? Named(r.type) : nullptr,
                                 nullptr, &session->env);
                exit(0);
              }),
              r.expected);
  }
  // A quantified variable is something ResolveLogicType itself produces from a binder. One that is
  // already present in its input has no binder to belong to and is rejected.
  EXPECT_EQ(FatalOf([&] {
              auto *session = Kept(new sem_test::Session);
              ResolveLogicType(nullptr, AtypeNewQuantVarCopyName("Q", KindStar()), nullptr,
                               &session->env);
              exit(0);
            }),
            "Quantified assertion type appeared before binding");
}

// ---- cpreturn ------------------------------------------------------------------------

int32_t CountReturns(const ParsedAssertion *a, bool typed) {
  // A missing child counts as zero, so the loop below can visit the child fields without knowing
  // which ones the node's kind uses.
  if (a == nullptr) return 0;
  // Counts a `__return` node only when having a C type agrees with `typed`. With false the
  // function finds nodes that cpreturn missed, with true those it reached.
  int32_t n = a->kind == PA_RETURN && (a->ctype != nullptr) == typed ? 1 : 0;
  for (const ParsedAssertion *sub : {a->left, a->right, a->operand, a->function, a->argument,
                                      a->index, a->body, a->pointer, a->value, a->length,
                                      a->contents}) {
    n += CountReturns(sub, typed);
  }
  return n;
}

TEST(AnnotResolveTest, ReturnGetsTheResultTypeEverywhere) {
  SpecSession s;
  // The text puts `__return` in ten places: the equality, data_at, the typed term, the negation,
  // the index, `@pre`, Arr, the implication, the cast and pointer_offset. A walk that forgets one
  // kind of child leaves an untyped node behind.
  s.LoadParts("emp",
              "exists r, r == __return && data_at(p, __return) * undef_data_at(pp) && "
              "(__return : Z) == -__return && l[__return] == __return@pre && "
              "Arr(p, __return, l) * (__return > 0 => emp) && (int) __return == *p && "
              "pointer_offset(p, __return, int) == p");
  s.ResolveBoth();
  EXPECT_EQ(CountReturns(s.Ensure(), false), 0);
  EXPECT_EQ(CountReturns(s.Ensure(), true), 10);
  EXPECT_EQ(FatalOf([&] {
              auto *k = Kept(new SpecSession);
              // The one `__return` sits below both a disjunction and a quantifier, so the missing
              // result type is noticed only if the walk goes all the way down.
              k->LoadParts("emp", "x == 0 || exists r, r == __return");
              // The passes are called directly here because ResolvePart would hand over the
              // session's own result type. Type-name conversion can be left out, as the text
              // contains no type names.
              ResolveAnnotationNames(k->Ensure(), k->env());
              cpreturn(k->Ensure(), nullptr);
              exit(0);
            }),
            "Missing enclosing function return type for `__return'");
  // Without a `__return' no result type is needed.
  SpecSession t;
  t.LoadParts("x == 0");
  ResolveAnnotationNames(t.Require(), t.env());
  // There is nothing to compare: the test passes when this call returns instead of ending the
  // process.
  cpreturn(t.Require(), nullptr);
}

// ---- Binder declarations -------------------------------------------------------------

std::vector<uint32_t> Ids(const IdList *list) {
  // Keeps the order of the list. Later declarations get larger ids, so the tests can read the
  // order of declaration from these numbers.
  std::vector<uint32_t> out;
  for (; list != nullptr; list = list->next) out.push_back(list->id);
  return out;
}

TEST(AnnotResolveTest, BindersAreDeclaredLastFirstAndListedInOrder) {
  SpecSession s;
  // Needs its own prototype because the default one has a single type binder, and an order can
  // only be seen with at least two.
  s.Load(annot_test::kDecls,
         "int g(int x) /*@ With {A B} (a : A) (b : list B) c Require emp Ensure emp */;\n");
  std::vector<uint32_t> types = Ids(s.TypeParamIds());
  ASSERT_EQ(types.size(), 2u);
  EXPECT_GT(types[0], types[1]);  // the last binder was declared first
  EXPECT_STREQ(EnvFindAtypeById(types[0], s.env())->name, "A");
  EXPECT_STREQ(EnvFindAtypeById(types[1], s.env())->name, "B");
  EXPECT_EQ(EnvFindAtypeById(types[0], s.env())->is_const, 0);
  // A binder without kind carries a kind variable named after it.
  ParsedTypeBinder *a = s.Spec()->type_binders;
  ASSERT_NE(a->kind, nullptr);
  EXPECT_EQ(a->kind->tag, KIND_VAR);
  EXPECT_STREQ(a->kind->var.name, "A");

  std::vector<uint32_t> with = Ids(s.WithIds());
  ASSERT_EQ(with.size(), 3u);
  // The list follows the written order a, b, c while the ids fall, so `c` was declared first and
  // `a` last.
  EXPECT_GT(with[0], with[1]);
  EXPECT_GT(with[1], with[2]);
  const char *names[] = {"a", "b", "c"};
  for (size_t i = 0; i < 3; i++) {
    LogicVar *v = EnvFindLogicVarById(with[i], s.env());
    EXPECT_STREQ(v->name, names[i]);
    EXPECT_EQ(v->category, LOGIC_FREE);
    // The lookup still works because Load leaves the scope of the With binders open.
    EXPECT_EQ(EnvLookupLogicVar(names[i], s.env()), v);
  }
  // Written types resolve against the declared names; the untyped binder
  // gets a unification variable named after it.
  ParsedBinder *b = s.Spec()->binders;
  // A type name declared by With is an entry of the environment and is referred to as a constant.
  // This differs from ResolveLogicType, whose own binders become quantified variables.
  EXPECT_EQ(b->type->tag, ATYPE_CONST);
  EXPECT_EQ(annot_test::AtypeText(b->next->type), "(list B)");
  EXPECT_EQ(b->next->next->type->tag, ATYPE_UVAR);
  EXPECT_STREQ(b->next->next->type->var.name, "c");
}

// The kind variables of binders without kind outlive the binders.
TEST(AnnotResolveTest, KindVariablesOutliveTheirBinders) {
  sem_test::Session session;
  SymbolEnv *env = &session.env;
  EnvPushScope(env);
  ParsedTypeBinder *declared = Binders({"A"});
  IdList *ids = DeclareQuantifiedTypeNames(declared, env);
  // The binders are freed before the kind is read. This order is the point of the test: a kind
  // that still belonged to its binder would be gone by the next line.
  ParsedTypeBinderListFree(declared);
  Kind *kind = EnvFindAtypeById(ids->id, env)->kind;
  ASSERT_EQ(kind->tag, KIND_VAR);
  EXPECT_STREQ(kind->var.name, "A");
  IdListFree(ids);

  // The same question for ResolveLogicType: the type's quantified variable must keep its kind
  // after the binder list has been freed.
  ParsedTypeBinder *binders = Binders({"B"});
  TypeParamList *quantified = nullptr;
  Atype *t = ResolveLogicType(binders, Named("B"), &quantified, env);
  ParsedTypeBinderListFree(binders);
  ASSERT_EQ(t->tag, ATYPE_QVAR);
  EXPECT_STREQ(t->var.kind->var.name, "B");
  TypeParamListFree(quantified);
  AtypeRelease(t);
}

TEST(AnnotResolveTest, BinderDeclarationErrors) {
  struct Row {
    const char *name;
    void (*run)(SymbolEnv *env);
    const char *expected;
  };
  // DeclareFreeVars expects a type on each binder. In SpecSession::Load, ResolveBinderTypes runs
  // first and gives an untyped binder a unification variable, so a null type here means that this
  // step was left out.
  const Row rows[] = {
      {"nameless type binder",
       [](SymbolEnv *env) { DeclareQuantifiedTypeNames(Kept(Binders({"A", nullptr})), env); },
       "Missing quantified type name"},
      {"type binder twice",
       [](SymbolEnv *env) { DeclareQuantifiedTypeNames(Kept(Binders({"A", "A"})), env); },
       "Redefinition of `A'"},
      {"untyped free variable",
       [](SymbolEnv *env) { DeclareFreeVars(Kept(ParsedBinderCons(xstrdup("a"), nullptr, nullptr)), env); },
       "Malformed free-variable declaration"},
      {"free variable over a program variable",
       [](SymbolEnv *env) {
         // The program variable goes into the same scope as the free variable that follows. A name
         // may not change from one kind of symbol to the other within a scope.
         EnvNewLocalProgVar("q", CTypeBasic(CTYPE_INT), env);
         Atype *z = EnvPolyTypeZ(&env->tables);
         DeclareFreeVars(Kept(ParsedBinderCons(xstrdup("q"), z, nullptr)), env);
       },
       "Redefinition of logic var `q' as different kind of symbol"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(FatalOf([&] {
                auto *session = Kept(new sem_test::Session);
                // Opened before the row runs, so that both declarations of a row meet in one scope
                // and can clash.
                EnvPushScope(&session->env);
                r.run(&session->env);
                exit(0);
              }),
              r.expected);
  }
}

TEST(AnnotResolveTest, FreeVariableReplacesALogicVariableOfTheSameScope) {
  sem_test::Session session;
  SymbolEnv *env = &session.env;
  EnvPushScope(env);
  Atype *z = EnvPolyTypeZ(&env->tables);
  ParsedBinder *first = ParsedBinderCons(xstrdup("a"), z, nullptr);
  ParsedBinder *second = ParsedBinderCons(xstrdup("a"), z, nullptr);
  // Only the test's own reference goes here. The two binders go on using the type in the
  // declarations below.
  AtypeRelease(z);
  IdList *one = DeclareFreeVars(first, env);
  IdList *two = DeclareFreeVars(second, env);
  // The second declaration must win the lookup. The cast is needed because the list stores
  // unsigned ids while the variable's id is signed.
  EXPECT_EQ(EnvLookupLogicVar("a", env)->id, static_cast<int32_t>(two->id));
  // The second variable is a new one with its own id. The first is not reused or updated.
  EXPECT_NE(one->id, two->id);
  IdListFree(one);
  IdListFree(two);
  ParsedBinderListFree(first);
  ParsedBinderListFree(second);
}

// ---- Branch counting ---------------------------------------------------------------------

std::string Chain(const char *op, int32_t n, int32_t first) {
  std::string out;
  // Chain("||", 3, 100) gives `x == 100 || x == 101 || x == 102`. The operator is written before
  // each term except the first, and the numbers keep the terms distinct.
  for (int32_t i = 0; i < n; i++) {
    if (i > 0) out += std::string(" ") + op + " ";
    out += "x == " + std::to_string(first + i);
  }
  return out;
}

int32_t Branches(const std::string &require) {
  SpecSession s;
  s.LoadParts(require);
  // Counts on the tree as parsed, without resolving names, since the count depends only on the
  // connectives and quantifiers. The limit of 100 makes 101 the largest result.
  return CountAssertionBranches(s.Require(), 100);
}

TEST(AnnotResolveTest, BranchCounts) {
  struct Row {
    std::string require;
    int32_t expected;
  };
  std::string huge = "(x == 0 || x == 1)";
  for (int32_t i = 0; i < 40; i++) huge += " * (x == 0 || x == 1)";
  // A disjunction adds its sides, `*` and `&&` multiply them, `exists` passes the count of its
  // body through, and `forall` counts as one whatever is below it. So 2 * 3 under `exists` gives
  // 6, and 10 * 11 = 110 is reported as 101. Exactly 100 is still reported as it is.
  const Row rows[] = {
      {"(x == 1 || x == 2) * (x == 3 || x == 4)", 4},
      {"(x == 1 || x == 2) && x == 3", 2},
      {"emp", 1},
      {"(" + Chain("||", 10, 0) + ") * (" + Chain("||", 10, 100) + ")", 100},
      {"(" + Chain("||", 10, 0) + ") * (" + Chain("||", 11, 100) + ")", 101},
      {Chain("||", 100, 0), 100},
      {Chain("||", 101, 0), 101},
      {Chain("||", 150, 0), 101},
      {"exists y, (x == 1 || x == 2) * (x == 3 || x == 4 || x == 5)", 6},
      {"forall y, (x == 1 || x == 2)", 1},
      {"exists y, forall z, (x == 1 || x == 2)", 1},
      // 2 to the 41st would overflow; the count stops just above the limit.
      {huge, 101},
  };
  for (const Row &r : rows) {
    // The label is cut because the longest row has 858 characters.
    SCOPED_TRACE(r.require.substr(0, 80));
    EXPECT_EQ(Branches(r.require), r.expected);
  }
  // No tree at all has no branch, unlike `emp`, which counts as one.
  EXPECT_EQ(CountAssertionBranches(nullptr, 100), 0);
  SpecSession s;
  s.LoadParts("(x == 1 || x == 2) * (x == 3 || x == 4)");
  // The same tree with four branches under smaller limits. The result is limit + 1 whenever there
  // are more branches than allowed: 4 for 3, 2 for 1 and 1 for 0.
  EXPECT_EQ(CountAssertionBranches(s.Require(), 3), 4);
  EXPECT_EQ(CountAssertionBranches(s.Require(), 1), 2);
  EXPECT_EQ(CountAssertionBranches(s.Require(), 0), 1);
}

// ---- Array bounds in annotation type names -----------------------------------------

TEST(AnnotResolveTest, ArrayBoundsFoldInsideAnnotationTypeNames) {
  SpecSession s;
  // Three type names in three kinds of node: sizeof, a cast and a dereference. Since `&&` groups
  // to the left, the tree is ((sizeof && cast) && dereference), and the paths below follow that
  // shape.
  s.LoadParts("sizeof(int[2 + 3]) == 20 && (int (*)[1 << 2]) p == p && *{char[3 * 2]} p == 0");
  s.ResolveBoth();
  ArrayBoundsEvalInAnnotation(s.Require());
  // Left twice leads to the comparison with 20, and once more to its sizeof operand.
  ParsedAssertion *size = s.Require()->left->left->left;
  ASSERT_EQ(size->kind, PA_SIZEOF);
  ParsedExpr *bound = size->type_name->type->array.size;
  // Folding replaces the expression 2 + 3 by a literal inside the type name itself.
  ASSERT_EQ(bound->kind, PE_INT_LIT);
  EXPECT_EQ(bound->int_lit.value, 5u);
  // The sizeof node holds the translation of its folded type.
  ASSERT_NE(size->ctype, nullptr);
  EXPECT_EQ(sem_test::TypeText(size->ctype), "int32 [5]");
  // The node is the only holder of this type, so no reference is left over from the translation.
  EXPECT_EQ(size->ctype->references, 1);
  ParsedAssertion *cast = s.Require()->left->right->left;
  ASSERT_EQ(cast->kind, PA_CAST);
  // The bound lies below a pointer, so folding has to descend into the declarator. 1 << 2 gives 4.
  EXPECT_EQ(annot_test::TypeNameText(cast->type_name), "int32 (*)[4]");
  ParsedAssertion *deref = s.Require()->right->left;
  ASSERT_EQ(deref->kind, PA_DEREF);
  EXPECT_EQ(annot_test::TypeNameText(deref->type_name), "int8 [6]");

  EXPECT_EQ(FatalOf([&] {
              auto *k = Kept(new SpecSession);
              k->LoadParts("sizeof(int[1 - 2]) == 0");
              k->ResolveBoth();
              ArrayBoundsEvalInAnnotation(k->Require());
              exit(0);
            }),
            "Array with a negative size\nArray bound evaluates to -1.\nC array bounds must be "
            "non-negative integer constants; use a positive constant or change this object to a "
            "pointer if the size is not known here.\n");
}

TEST(AnnotResolveTest, ArrayBoundsInCallAnnotationBindings) {
  SpecSession s;
  s.LoadParts("sizeof(int[1 + 1]) == 8");
  s.ResolveBoth();
  ParsedAssertion *value = s.Spec()->require;
  // The tree now belongs to the binding list, which frees it at the end. Without this line the
  // session's destructor would free it a second time.
  s.Spec()->require = nullptr;
  ParsedTermBinding *bindings = ParsedTermBindingCons(xstrdup("v"), value, nullptr);
  ArrayBoundsEvalInAnnotationList(bindings);
  // `value` still points into the list's tree, so the folded bound, 1 + 1 = 2, can be read through
  // it.
  ParsedExpr *bound = value->left->type_name->type->array.size;
  ASSERT_EQ(bound->kind, PE_INT_LIT);
  EXPECT_EQ(bound->int_lit.value, 2u);
  ParsedTermBindingListFree(bindings);
}

TEST(AnnotResolveTest, ArrayBoundsNeedTheirTypeNames) {
  struct Row {
    const char *name;
    ParsedAssertion *(*build)();
    const char *expected;
  };
  // These nodes are built with a null type name. The pass needs no environment, only the tree, so
  // the rows run without a session.
  const Row rows[] = {
      {"cast", [] { return ParsedAssertionCast(nullptr, ParsedAssertionIntLiteral(1)); },
       "Annotation cast is missing a target type"},
      {"sizeof", [] { return ParsedAssertionSizeof(nullptr); },
       "Annotation sizeof is missing an operand type"},
      {"pointer_offset",
       [] {
         return ParsedAssertionPointerOffset(ParsedAssertionIntLiteral(0),
                                             ParsedAssertionIntLiteral(1), nullptr);
       },
       "pointer_offset is missing an operand type"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(FatalOf([&] {
                ArrayBoundsEvalInAnnotation(Kept(r.build()));
                exit(0);
              }),
              r.expected);
  }
}

}  // namespace
