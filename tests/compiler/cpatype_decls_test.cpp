// The `where' bindings of call annotations, the generalisation of
// separation-predicate definitions and the C types the checker reads off
// annotation terms.
#include <gtest/gtest.h>

#include <string>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "common/list.h"
#include "compiler/cpatype.h"
#include "tests/compiler/cpatype_support.h"

namespace {

using cpatype_test::CheckSession;
using cpatype_test::ResolvedText;
using cpatype_test::SignatureText;
using sem_test::Kept;

// Load replaces the first REQ and the first ENS with the texts of a test. The With binders l and c
// are logic variables, while the function's parameters are program variables.
const char kProto[] =
    "double g(int x, double d, int *p, int **pp, struct S *s, struct S v)\n"
    "/*@ With (l : list Z) (c : Z) Require REQ Ensure ENS */;\n";

// A probe whose calls carry `where' annotations: the outer call under a
// conditional, the inner one as an argument of the outer.
const char kCallProbe[] =
    "int __probe = c ? g(g(x) /*@ where u = d */) /*@ where {A = Z} y = x + 1, z = l */ : 0;\n";

// The resolved annotations of the probe: the binding values and the written
// type arguments go through the annotation passes.
struct CallProbe {
  // Holds the parsed items that the three pointers below lead into, so it has to live as long as
  // they are used.
  parser_test::Recorder rec;
  ParsedExpr *expr = nullptr;
  ParsedCallAnnotation *outer = nullptr;
  ParsedCallAnnotation *inner = nullptr;

  // Expects the shape of kCallProbe: a conditional whose first branch is a call, with another call
  // as its first argument, both annotated. Other shapes would follow the wrong union member or a
  // missing annotation.
  void Load(const char *text, SymbolEnv *env) {
    parser_test::ParseOk(text, &rec);
    PartialProgram *item = rec.items.back().item;
    expr = item->declaration.declarators->init->expr;
    ParsedExpr *call = expr->conditional.then_expr;
    outer = call->call.annot;
    inner = call->call.args->expr->call.annot;
    for (ParsedCallAnnotation *annot : {outer, inner}) {
      for (ParsedTermBinding *b = annot->bindings; b != nullptr; b = b->next) {
        // Type names are converted before the remaining names are resolved, and both steps must
        // precede the type check.
        AsrtConvertTypeNames(b->value);
        ResolveAnnotationNames(b->value, env);
      }
      for (ParsedTypeArg *t = annot->type_args; t != nullptr; t = t->next) {
        // The resolved type replaces the written one in place, so the checker sees only resolved
        // arguments.
        t->type = ResolveLogicType(nullptr, t->type, nullptr, env);
      }
    }
  }
};

// Joins the bindings in list order, as in "y : Z, z : (list Z)". A binding that has no type yet
// shows as "-".
std::string BindingTypes(const ParsedCallAnnotation *annot) {
  std::string out;
  for (const ParsedTermBinding *b = annot->bindings; b != nullptr; b = b->next) {
    out += std::string(out.empty() ? "" : ", ") + b->name + " : " + ResolvedText(b->type);
  }
  return out;
}

TEST(CpaTypeCallTest, WhereBindingsGetTheirTypes) {
  CheckSession s;
  s.Load(kProto, "emp", "emp");
  CallProbe probe;
  probe.Load(kCallProbe, s.env());
  // One call on the whole expression reaches both annotations, through the conditional and through
  // the argument of the outer call.
  TypeCheckCmdAnnotations(probe.expr, s.env());
  // The int x takes part as an integer, so x + 1 has type Z, and l keeps its declared list Z. The
  // double d gives fp64 in the inner call.
  EXPECT_EQ(BindingTypes(probe.outer), "y : Z, z : (list Z)");
  EXPECT_EQ(BindingTypes(probe.inner), "u : fp64");
}

TEST(CpaTypeCallDeathTest, BindingsAreTypedOnce) {
  // The first pass fills in the type of each binding, and the second one stops because it finds a
  // type already there.
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        auto *s = Kept(new CheckSession);
        s->Load(kProto, "emp", "emp");
        auto *probe = Kept(new CallProbe);
        probe->Load(kCallProbe, s->env());
        TypeCheckCmdAnnotations(probe->expr, s->env());
        TypeCheckCmdAnnotations(probe->expr, s->env());
      },
      testing::ExitedWithCode(1),
      "Internal check failed: i->type == NULL \\(compiler/cpatype:[0-9]+\\)");
}

TEST(CpaTypeCallDeathTest, BindingsAndTypeArgumentsFail) {
  struct Row {
    const char *name;
    const char *probe;
    const char *want;
  };
  // The first row adds an int to a double, whose logic types Z and fp64 do not unify. The second
  // applies list to list itself, which still lacks its own argument and so has the wrong kind.
  const Row rows[] = {
      {"BindingMismatch", "int __probe = c ? g(g(x) /*@ where u = x + d */) : 0;\n",
       "Cannot unify types Z and fp64"},
      {"TypeArgumentOfBadKind",
       "int __probe = c ? g(g(x) /*@ where {A = list list} u = d */) : 0;\n", "Incompatible kind"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::string got = sem_test::FatalOf([&] {
      auto *s = Kept(new CheckSession);
      s->Load(kProto, "emp", "emp");
      auto *probe = Kept(new CallProbe);
      parser_test::ParseOk(row.probe, &probe->rec);
      probe->expr = probe->rec.items.back().item->declaration.declarators->init->expr;
      // Only the inner call has a `where' in these rows, so the steps of CallProbe::Load are
      // repeated here for that one annotation.
      ParsedCallAnnotation *annot = probe->expr->conditional.then_expr->call.args->expr->call.annot;
      for (ParsedTermBinding *b = annot->bindings; b != nullptr; b = b->next) {
        AsrtConvertTypeNames(b->value);
        ResolveAnnotationNames(b->value, s->env());
      }
      for (ParsedTypeArg *t = annot->type_args; t != nullptr; t = t->next) {
        t->type = ResolveLogicType(nullptr, t->type, nullptr, s->env());
      }
      TypeCheckCmdAnnotations(probe->expr, s->env());
    });
    EXPECT_EQ(got, row.want);
  }
}

// Pair {A B} (x : A) (y : list B) (z : Z) with a body that has an
// existential e : B.
TEST(CpaTypeSepDefTest, GeneralisesOverTwoTypeParameters) {
  InstallLocalListCallbacks();
  sem_test::Session session;
  SymbolEnv *env = &session.env;
  EnvTables *tables = &env->tables;
  EnvPushScope(env);
  atype *a = EnvAddQuantifiedAtype("A", KindStar(), env);
  atype *b = EnvAddQuantifiedAtype("B", KindStar(), env);
  // The ids are copied now because the two atypes are gone from the environment after
  // generalisation, and the lookups at the end need them.
  int32_t a_id = a->id;
  int32_t b_id = b->id;
  LogicVar *x = EnvNewFreeLogicVar("x", AtypeNewConst(a), env);
  LogicVar *y =
      EnvNewFreeLogicVar("y", AtypeNewApp(EnvPolyTypeList(tables), AtypeNewConst(b)), env);
  LogicVar *z = EnvNewFreeLogicVar("z", EnvPolyTypeZ(tables), env);
  // Built outward from x, so the parameters follow the order in which the predicate declares them.
  IdList *param_ids = IdListSnoc(z->id, IdListSnoc(y->id, IdListSnoc(x->id, nullptr)));
  SepDefInfo *def = EnvAddSepDef("Pair", param_ids, env);
  // The predicate's type is curried over its parameters: A -> list B -> Z -> Assertion.
  Atype *pair_type = AtypeNewArrow(
      AtypeNewConst(a),
      AtypeNewArrow(AtypeNewApp(EnvPolyTypeList(tables), AtypeNewConst(b)),
                    AtypeNewArrow(EnvPolyTypeZ(tables), EnvPolyTypeAssertion(tables))));
  LogicVar *pair = EnvNewSepDefLogicVar("Pair", nullptr, pair_type, def, env);
  LogicVar *e = EnvNewUserExistsLogicVar("e", nullptr, AtypeNewConst(b), env);
  Assertion *branch = AssertionNew();
  // The binder stores its own copy of the type, as a free reference to B. Generalisation has to
  // rewrite this one too, not just the signature of e.
  BinderGroupAddTerm(&branch->exist_list, e->id, "e", CoreTypeNewFreeRef(b_id));
  AssertionList *body = AssertionListAppend(branch, AssertionListEmpty());

  // Takes the body and the type parameters in the order A, B, and closes the types of the
  // predicate, its parameters and its existentials over them.
  SepDefBindTypeParams(def, IdListSnoc(b_id, IdListSnoc(a_id, nullptr)), body, env);

  // Indices count from the innermost binder, so the last parameter B is #0 and A is #1.
  EXPECT_EQ(SignatureText(pair, env), "{A,B} (#1 -> ((list #0) -> (Z -> Assertion)))");
  EXPECT_EQ(SignatureText(x, env), "{A,B} #1");
  EXPECT_EQ(SignatureText(y, env), "{A,B} (list #0)");
  // A type that mentions neither parameter keeps its plain signature.
  EXPECT_EQ(SignatureText(z, env), "Z");
  // The existential gets the full parameter list even though its type mentions B alone.
  EXPECT_EQ(SignatureText(e, env), "{A,B} #0");
  // The definition keeps the very list it was given, so the lookup below sees changes made to the
  // binders in place.
  ASSERT_EQ(def->body, body);
  EXPECT_EQ(def->kind, 1);
  const BinderDecl *decl = BinderGroupFindById(&body->assertion->exist_list, e->id);
  ASSERT_NE(decl, nullptr);
  // The conversion gives an atype that the test must release once its text is taken.
  Atype *decl_type = AtypeFromCoreType(decl->type, env);
  EXPECT_EQ(ResolvedText(decl_type), "#0");
  AtypeRelease(decl_type);
  // The parameters were temporary: after generalisation neither id may be found any more.
  EXPECT_EQ(EnvFindAtypeById(a_id, env), nullptr);
  EXPECT_EQ(EnvFindAtypeById(b_id, env), nullptr);
  // Their names go with them.
  EXPECT_EQ(EnvLookupAtype("A", env), nullptr);
  EXPECT_EQ(EnvLookupAtype("B", env), nullptr);
  EnvPopScope(env);
}

// The predicate itself is generalised even when its type does not change.
TEST(CpaTypeSepDefTest, PredicateAlwaysGetsItsParameters) {
  sem_test::Session session;
  SymbolEnv *env = &session.env;
  EnvPushScope(env);
  atype *a = EnvAddQuantifiedAtype("A", KindStar(), env);
  int32_t a_id = a->id;
  // No term parameters, so the predicate's type is plain Assertion and contains nothing that could
  // be closed over A.
  SepDefInfo *def = EnvAddSepDef("Unit", nullptr, env);
  LogicVar *unit =
      EnvNewSepDefLogicVar("Unit", nullptr, EnvPolyTypeAssertion(&env->tables), def, env);
  SepDefBindTypeParams(def, IdListSnoc(a_id, nullptr), AssertionListEmpty(), env);
  // A parameter variable with such a type would stay plain, like z in the test above, but the
  // predicate still has to list A.
  EXPECT_EQ(SignatureText(unit, env), "{A} Assertion");
  EXPECT_EQ(def->kind, 1);
  EXPECT_EQ(EnvFindAtypeById(a_id, env), nullptr);
  EnvPopScope(env);
}

TEST(CpaTypeSepDefDeathTest, UnresolvedKindStops) {
  EXPECT_EQ(sem_test::FatalOf([] {
              auto *session = Kept(new sem_test::Session);
              SymbolEnv *env = &session->env;
              EnvPushScope(env);
              // The kind is a named variable that nothing else constrains, so generalising over A
              // has no definite kind to record and must stop with an error.
              atype *a = EnvAddQuantifiedAtype("A", KindNamedVar("k"), env);
              SepDefInfo *def = EnvAddSepDef("Unit", nullptr, env);
              EnvNewSepDefLogicVar("Unit", nullptr, EnvPolyTypeAssertion(&env->tables), def, env);
              SepDefBindTypeParams(def, IdListSnoc(a->id, nullptr), AssertionListEmpty(), env);
            }),
            "Kind 'k' cannot be inferred");
}

// The C type of a term and of what a pointer term points to.
TEST(CpaTypeTest, CTypesOfAnnotationTerms) {
  struct Row {
    const char *text;
    const char *of_term;
    const char *pointee;
  };
  const Row rows[] = {
      {"x", "int32", "-"},
      {"p", "int32 *", "int32"},
      {"*pp", "int32 *", "int32"},
      {"&x", "-", "int32"},
      {"s->g", "int32", "-"},
      {"v.g", "int32", "-"},
      {"field_addr(s, g)", "-", "int32"},
      {"c", "-", "-"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    // A new session for each row keeps the resolved tree and environment of one term away from the
    // next.
    CheckSession s;
    s.Load(kProto, row.text, "emp");
    // Name resolution is enough for these queries, so the assertion type checker is not run.
    s.Resolve(s.Require());
    CType *of_term = AnnotCTypeOfTerm(s.Require());
    CType *pointee = AnnotPointeeCType(s.Require());
    EXPECT_EQ(of_term != nullptr ? sem_test::TypeText(of_term) : "-", row.of_term);
    EXPECT_EQ(pointee != nullptr ? sem_test::TypeText(pointee) : "-", row.pointee);
  }
  CheckSession s;
  s.Load(kProto, "emp", "__return");
  // Resolution ties __return to the result type of the prototype, which is double. That is not a
  // pointer, so there is no pointee.
  s.Resolve(s.Ensure());
  EXPECT_EQ(sem_test::TypeText(AnnotCTypeOfTerm(s.Ensure())), "double");
  EXPECT_EQ(AnnotPointeeCType(s.Ensure()), nullptr);
}

}  // namespace
