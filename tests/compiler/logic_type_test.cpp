/*
 * Exercises unification, kind inference, freezing, thawing, cloning and comparison of
 * reference-counted type and kind terms. The fixture gives a test its own environment with a few
 * constants, and the tests build terms from those constants and from fresh variables. A
 * constructor takes over the references of its parts, so a test retains a term before nesting it
 * and releases its own handles at the end. The plain operations return a result and may fill a
 * failure report, which the tests read for the reason. The checked operations end the process with
 * code 1 and a message, so the death tests run them in a child process.
 */
#include "compiler/logic_type.h"

#include "semantics/env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// An environment holding the built-in type constants the tests name.
class LogicTypeTest : public testing::Test {
 protected:
  // The explicit ids matter beyond this method: the freeze and thaw tests refer to list as 4 and
  // to Z as 1 in core types, so a changed id here must be changed there too. The kinds matter as
  // well, since list must take one argument and prod two for the applications below to be well
  // kinded.
  void SetUp() override {
    EnvInit(&env_);
    z_ = EnvAddAtypeWithId("Z", KindStar(), 1, &env_);
    bool_ = EnvAddAtypeWithId("bool", KindStar(), 3, &env_);
    list_ = EnvAddAtypeWithId("list", KindArrow(KindStar(), KindStar()), 4, &env_);
    prod_ = EnvAddAtypeWithId("prod", KindArrow(KindStar(), KindArrow(KindStar(), KindStar())), 5,
                              &env_);
    prop_ = EnvAddAtypeWithId("Prop", KindStar(), 6, &env_);
  }
  void TearDown() override { EnvFree(&env_); }

  // These helpers hand the caller a new reference. ListOf and ProdOf consume their arguments, so a
  // variable that is used again afterwards has to be passed through AtypeRetain.
  Atype *Z() { return AtypeNewConst(z_); }
  Atype *Bool() { return AtypeNewConst(bool_); }
  Atype *ListOf(Atype *element) { return AtypeNewApp(AtypeNewConst(list_), element); }
  Atype *ProdOf(Atype *a, Atype *b) {
    return AtypeNewApp(AtypeNewApp(AtypeNewConst(prod_), a), b);
  }

  // The pointers below refer to entries of this environment. Tests compare them with cn.decl to
  // tell which constant a term names, so they are meaningful only until TearDown.
  SymbolEnv env_;
  atype *z_ = nullptr;
  atype *bool_ = nullptr;
  atype *list_ = nullptr;
  atype *prod_ = nullptr;
  atype *prop_ = nullptr;
};

// Success alone is not enough here, since a self-binding would make a later walk along the
// bindings endless. Once beta points to alpha, unifying alpha with beta reaches alpha on both
// sides, so alpha must again stay unbound.
TEST_F(LogicTypeTest, UnifyingAVariableWithItselfBindsNothing) {
  Atype *alpha = AtypeNewUnifVarCopyName("a", KindStar());
  Atype *beta = AtypeNewUnifVarCopyName("b", KindStar());
  UnifyFailure report;
  EXPECT_EQ(AtypeUnify(alpha, alpha, &report), 1);
  EXPECT_EQ(alpha->binding, nullptr);
  ASSERT_EQ(AtypeUnify(beta, alpha, &report), 1);
  ASSERT_EQ(beta->binding, alpha);
  EXPECT_EQ(AtypeUnify(alpha, beta, &report), 1);
  EXPECT_EQ(alpha->binding, nullptr);
  AtypeRelease(alpha);
  AtypeRelease(beta);
}

// Binding a to list a would describe an infinite type. The refusal must also leave the variable
// unbound, so that a failed attempt does not change the term.
TEST_F(LogicTypeTest, OccursCheckRefusesCircularTypes) {
  Atype *alpha = AtypeNewUnifVarCopyName("a", KindStar());
  Atype *list_alpha = ListOf(AtypeRetain(alpha));
  UnifyFailure report;
  EXPECT_EQ(AtypeUnify(alpha, list_alpha, &report), 0);
  EXPECT_EQ(report.reason, UNIFY_CIRCULAR);
  EXPECT_EQ(alpha->binding, nullptr);
  // Through a chain of bound variables too.
  Atype *beta = AtypeNewUnifVarCopyName("b", KindStar());
  // Here beta stands for Z -> a, so list b contains alpha only by way of beta's binding. A check
  // that looked at the unresolved term would see just beta and accept the cycle.
  Atype *arrow = AtypeNewArrow(Z(), AtypeRetain(alpha));
  ASSERT_EQ(AtypeUnify(beta, arrow, &report), 1);
  Atype *list_beta = ListOf(AtypeRetain(beta));
  EXPECT_EQ(AtypeUnify(alpha, list_beta, &report), 0);
  EXPECT_EQ(report.reason, UNIFY_CIRCULAR);
  for (Atype *t : {alpha, list_alpha, beta, arrow, list_beta}) AtypeRelease(t);
}

// The outer applications of list agree, so the report must name Z and bool, the arguments that
// differ, and not list Z and list bool. The order is kept too: left comes from the first operand
// and right from the second.
TEST_F(LogicTypeTest, MismatchRecordsTheInnermostPair) {
  Atype *a = ListOf(Z());
  Atype *b = ListOf(Bool());
  UnifyFailure report;
  EXPECT_EQ(AtypeUnify(a, b, &report), 0);
  EXPECT_EQ(report.reason, UNIFY_TYPE_MISMATCH);
  ASSERT_NE(report.left, nullptr);
  ASSERT_NE(report.right, nullptr);
  EXPECT_EQ(report.left->cn.decl, z_);
  EXPECT_EQ(report.right->cn.decl, bool_);
  AtypeRelease(a);
  AtypeRelease(b);
}

// The variable has kind * while the bare constructor list has kind * -> *. The kinds are compared
// before the binding is made, so alpha is still free after the failure.
TEST_F(LogicTypeTest, KindsMustAgreeWhenBinding) {
  Atype *alpha = AtypeNewUnifVarCopyName("a", KindStar());
  Atype *list = AtypeNewConst(list_);
  UnifyFailure report;
  EXPECT_EQ(AtypeUnify(alpha, list, &report), 0);
  EXPECT_EQ(report.reason, UNIFY_KIND_MISMATCH);
  EXPECT_EQ(alpha->binding, nullptr);
  AtypeRelease(alpha);
  AtypeRelease(list);
}

// Two different quantified variables never unify, because neither may be bound. A unification
// variable can still take one as its value, even when it is the second operand: gamma is bound to
// alpha, not the reverse.
TEST_F(LogicTypeTest, QuantifiedVariablesAreRigid) {
  Atype *alpha = AtypeNewQuantVar("a", KindStar());
  Atype *beta = AtypeNewQuantVar("b", KindStar());
  Atype *gamma = AtypeNewUnifVarCopyName("c", KindStar());
  UnifyFailure report;
  EXPECT_EQ(AtypeUnify(alpha, beta, &report), 0);
  EXPECT_EQ(report.reason, UNIFY_TYPE_MISMATCH);
  EXPECT_EQ(AtypeUnify(alpha, gamma, &report), 1);
  EXPECT_EQ(gamma->binding, alpha);
  for (Atype *t : {alpha, beta, gamma}) AtypeRelease(t);
}

// Matching a -> list b against Z -> list bool descends into both arrows and then into the
// applications, giving a = Z and b = bool. The null report shows that a caller may leave out the
// failure details.
TEST_F(LogicTypeTest, UnificationBindsThroughStructure) {
  Atype *alpha = AtypeNewUnifVarCopyName("a", KindStar());
  Atype *beta = AtypeNewUnifVarCopyName("b", KindStar());
  Atype *left = AtypeNewArrow(AtypeRetain(alpha), ListOf(AtypeRetain(beta)));
  Atype *right = AtypeNewArrow(Z(), ListOf(Bool()));
  EXPECT_EQ(AtypeUnify(left, right, nullptr), 1);
  EXPECT_EQ(AtypeResolve(alpha)->cn.decl, z_);
  EXPECT_EQ(AtypeResolve(beta)->cn.decl, bool_);
  for (Atype *t : {alpha, beta, left, right}) AtypeRelease(t);
}

// Resolving has to return the end of the chain and also point the first variable straight at it,
// so that later lookups take one step.
TEST_F(LogicTypeTest, ResolveCompressesChains) {
  Atype *vars[4];
  for (Atype *&v : vars) v = AtypeNewUnifVarCopyName("v", KindStar());
  // v0 -> v1 -> v2 -> v3 -> Z, each link held only by the variable before it.
  for (int i = 0; i < 3; i++) vars[i]->binding = AtypeRetain(vars[i + 1]);
  // The links are set by hand, because unification would resolve the variables first and might not
  // leave a chain this long.
  vars[3]->binding = Z();
  // With the test's own handles gone, redirecting v0 can free v1, v2 and v3. The resolver must
  // therefore hold Z before it drops the old link, or the returned representative would be
  // dangling.
  for (int i = 1; i < 4; i++) AtypeRelease(vars[i]);
  Atype *rep = AtypeResolve(vars[0]);
  EXPECT_EQ(rep->cn.decl, z_);
  EXPECT_EQ(vars[0]->binding, rep);
  AtypeRelease(vars[0]);
}

// The kind of an application comes back as a variable bound to the result kind, here *, so the
// test looks through one binding. Callers that need the plain kind have to resolve it. The
// returned kind is owned by the caller.
TEST_F(LogicTypeTest, KindInference) {
  Atype *list_z = ListOf(Z());
  UnifyFailure report;
  Kind *kind = AtypeKindOf(list_z, &report);
  ASSERT_NE(kind, nullptr);
  EXPECT_TRUE(KindIsVar(kind));
  EXPECT_TRUE(KindIsStar(kind->var.binding));
  KindRelease(kind);

  // Z has kind * and cannot be applied, so the inference returns null and records the reason.
  // Building the ill-kinded term is allowed; only asking for its kind fails.
  Atype *z_z = AtypeNewApp(Z(), Z());
  EXPECT_EQ(AtypeKindOf(z_z, &report), nullptr);
  EXPECT_EQ(report.reason, UNIFY_KIND_MISMATCH);

  // An arrow has kind * directly, without a variable in between. Its right side, prod Z bool,
  // needs both arguments before it has the kind * that an arrow side requires.
  Atype *arrow = AtypeNewArrow(Z(), ProdOf(Z(), Bool()));
  kind = AtypeKindOf(arrow, &report);
  ASSERT_NE(kind, nullptr);
  EXPECT_TRUE(KindIsStar(kind));
  KindRelease(kind);
  for (Atype *t : {list_z, z_z, arrow}) AtypeRelease(t);
}

// Covers kinds on their own: binding a variable, the circularity check, equality through bindings,
// and the round trip through the core form.
TEST_F(LogicTypeTest, KindUnificationAndEquality) {
  Kind *k = KindNewVar();
  Kind *arrow = KindArrow(KindStar(), KindStar());
  EXPECT_EQ(KindUnify(k, arrow, nullptr), 1);
  EXPECT_TRUE(KindEqual(k, arrow));
  Kind *circular = KindNewVar();
  Kind *around = KindArrow(KindRetain(circular), KindStar());
  UnifyFailure report;
  EXPECT_EQ(KindUnify(circular, around, &report), 0);
  EXPECT_EQ(report.reason, UNIFY_CIRCULAR);
  Kind *to_star = KindNewVar();
  Kind *star = KindStar();
  ASSERT_EQ(KindUnify(to_star, star, nullptr), 1);
  // The result is the tag of the resolved kind, so a variable bound to * reports KIND_STAR and not
  // the tag of a variable.
  EXPECT_EQ(KindCheckResolved(to_star), static_cast<uint32_t>(KIND_STAR));
  KindRelease(to_star);
  KindRelease(star);
  Kind *v1 = KindNewVar(), *v2 = KindNewVar();
  // Two unbound variables are different kinds even though nothing distinguishes them by shape;
  // equality does not unify them.
  EXPECT_FALSE(KindEqual(v1, v2));
  EXPECT_EQ(KindCheckResolved(k), static_cast<uint32_t>(KIND_ARROW));
  // Freezing follows k to * -> *, and thawing the result must give an equal kind without any
  // variable left in it.
  CoreKind *frozen = KindFreeze(k);
  Kind *thawed = KindFromCoreKind(frozen);
  EXPECT_TRUE(KindEqual(thawed, arrow));
  CoreKindRelease(frozen);
  for (Kind *x : {k, arrow, circular, around, v1, v2, thawed}) KindRelease(x);
}

// Bound references count from the innermost binder, so the index is count - 1 - position. With
// alpha and beta listed, alpha at position 0 gets 2 - 1 - 0 = 1 and beta gets 0.
TEST_F(LogicTypeTest, FreezeNumbersTheLastVariableZero) {
  Atype *alpha = AtypeNewQuantVar("a", KindStar());
  Atype *beta = AtypeNewQuantVar("b", KindStar());
  Atype *t = AtypeNewArrow(AtypeRetain(alpha), AtypeRetain(beta));
  Atype *both[] = {alpha, beta};
  UnifyFailure report;
  CoreType *frozen = AtypeFreeze(t, both, 2, &report);
  ASSERT_NE(frozen, nullptr);
  EXPECT_EQ(CoreTypeBoundIndex(CoreTypeArrowFrom(frozen)), 1u);
  EXPECT_EQ(CoreTypeBoundIndex(CoreTypeArrowTo(frozen)), 0u);
  CoreTypeRelease(frozen);

  // With a count of 1 only alpha is listed, so beta has no binder to refer to and freezing reports
  // it as foreign.
  EXPECT_EQ(AtypeFreeze(t, both, 1, &report), nullptr);
  EXPECT_EQ(report.reason, UNIFY_FOREIGN_QVAR);

  // An unbound unification variable has no core form, so freezing returns null with a reason of
  // its own, distinct from that of an unlisted quantified variable.
  Atype *gamma = AtypeNewUnifVarCopyName("c", KindStar());
  EXPECT_EQ(AtypeFreeze(gamma, nullptr, 0, &report), nullptr);
  EXPECT_EQ(report.reason, UNIFY_UNRESOLVED);
  // A bound unification variable freezes as what it stands for.
  Atype *list_z = ListOf(Z());
  ASSERT_EQ(AtypeUnify(gamma, list_z, nullptr), 1);
  frozen = AtypeFreeze(gamma, nullptr, 0, &report);
  // The ids are the ones given to list and Z in SetUp.
  CoreType *want = CoreTypeNewApp(CoreTypeNewFreeRef(4), CoreTypeNewFreeRef(1));
  EXPECT_TRUE(CoreTypeEqual(frozen, want));
  CoreTypeRelease(frozen);
  CoreTypeRelease(want);
  for (Atype *x : {alpha, beta, t, gamma, list_z}) AtypeRelease(x);
}

// A bound reference stays a bound node with its index, 2 here, instead of turning into a variable.
// That is why the thawed type can be frozen again with an empty variable list and still equal the
// input. Free references are looked up by id in the environment.
TEST_F(LogicTypeTest, ThawKeepsBoundReferencesAndFindsConstants) {
  CoreType *core = CoreTypeNewArrow(CoreTypeNewBoundRef(2),
                                    CoreTypeNewApp(CoreTypeNewFreeRef(4), CoreTypeNewFreeRef(1)));
  Atype *thawed = AtypeFromCoreType(core, &env_);
  ASSERT_EQ(thawed->tag, ATYPE_ARROW);
  EXPECT_EQ(thawed->arrow.from->tag, ATYPE_BOUND);
  EXPECT_EQ(thawed->arrow.from->bound.index, 2u);
  EXPECT_TRUE(AtypeIsList(thawed->arrow.to->app.function));
  EXPECT_EQ(thawed->arrow.to->app.argument->cn.decl, z_);
  CoreType *again = AtypeFreeze(thawed, nullptr, 0, nullptr);
  EXPECT_TRUE(CoreTypeEqual(again, core));
  EXPECT_EQ(AtypeFromCoreType(nullptr, &env_), nullptr);
  CoreTypeRelease(again);
  CoreTypeRelease(core);
  AtypeRelease(thawed);
}

// The pairing of variables must hold in both directions. For "ab" against "cc", a is paired with c
// and then b asks for the same c, which fails. "ab" against "ba" pairs a with b and b with a,
// which is consistent although both sides share the same two variables.
TEST_F(LogicTypeTest, AlphaEqualityIsOneToOne) {
  struct Case {
    const char *name;
    const char *left;   // variables: two arrows over the names given
    const char *right;
    bool want;
  };
  // Each side is from -> to over quantified variables named by letters.
  const Case cases[] = {
      {"SameShape", "aa", "bb", true},
      {"TwoToOne", "ab", "cc", false},
      {"OneToTwo", "aa", "bc", false},
      {"Renamed", "ab", "ba", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Atype *vars[26] = {};
    // A letter yields the same variable wherever it occurs in a case, on either side. The slot
    // keeps one reference and each use gets another, which the arrow takes over.
    auto var = [&](char name) {
      Atype *&slot = vars[name - 'a'];
      if (slot == nullptr) slot = AtypeNewQuantVar(nullptr, KindStar());
      return AtypeRetain(slot);
    };
    Atype *left = AtypeNewArrow(var(c.left[0]), var(c.left[1]));
    Atype *right = AtypeNewArrow(var(c.right[0]), var(c.right[1]));
    EXPECT_EQ(AtypeAlphaEqual(left, right), c.want);
    EXPECT_EQ(AtypeAlphaEqual(right, left), c.want);
    AtypeRelease(left);
    AtypeRelease(right);
    // Slots of unused letters are null, and AtypeRelease accepts them.
    for (Atype *v : vars) AtypeRelease(v);
  }
}

// The variable u is bound to Z, so list u equals list Z. The unbound v and w are different types,
// and null is equal only to null.
TEST_F(LogicTypeTest, AlphaEqualityFollowsBindingsAndComparesConstantsById) {
  Atype *u = AtypeNewUnifVarCopyName("u", KindStar());
  Atype *z = Z();
  ASSERT_EQ(AtypeUnify(u, z, nullptr), 1);
  Atype *list_u = ListOf(AtypeRetain(u));
  Atype *list_z = ListOf(Z());
  EXPECT_TRUE(AtypeAlphaEqual(list_u, list_z));
  Atype *v = AtypeNewUnifVarCopyName("v", KindStar()), *w = AtypeNewUnifVarCopyName("w", KindStar());
  EXPECT_FALSE(AtypeAlphaEqual(v, w));
  EXPECT_FALSE(AtypeAlphaEqual(v, nullptr));
  EXPECT_TRUE(AtypeAlphaEqual(nullptr, nullptr));
  for (Atype *t : {u, z, list_u, list_z, v, w}) AtypeRelease(t);
}

// A clone starts with fresh, unbound variables even where the source is already bound to Z, so
// unifying the copy leaves the source alone.
TEST_F(LogicTypeTest, CloneCopiesVariablesWithoutBindings) {
  Atype *u = AtypeNewUnifVarCopyName("u", KindStar());
  Atype *z = Z();
  ASSERT_EQ(AtypeUnify(u, z, nullptr), 1);
  // The binding of u keeps its own reference, so Z outlives this release.
  AtypeRelease(z);
  Atype *t = AtypeNewArrow(AtypeRetain(u), Z());
  Atype *copy = AtypeClone(t);
  ASSERT_NE(copy, t);
  Atype *copied_u = copy->arrow.from;
  EXPECT_EQ(copied_u->tag, ATYPE_UVAR);
  EXPECT_EQ(copied_u->binding, nullptr);
  EXPECT_STREQ(copied_u->var.name, "u");
  EXPECT_NE(copied_u->var.name, u->var.name);  // the clone owns its copy
  EXPECT_EQ(copy->arrow.to, t->arrow.to);      // constants are shared
  AtypeRelease(t);
  AtypeRelease(u);
  AtypeRelease(copy);
}

TEST_F(LogicTypeTest, Predicates) {
  Atype *list = AtypeNewConst(list_);
  Atype *prod = AtypeNewConst(prod_);
  Atype *prop = AtypeNewConst(prop_);
  EXPECT_TRUE(AtypeIsList(list));
  EXPECT_FALSE(AtypeIsList(prod));
  EXPECT_TRUE(AtypeIsProd(prod));
  EXPECT_TRUE(AtypeIsProp(prop));
  EXPECT_FALSE(AtypeIsFpSpec(prop));
  EXPECT_FALSE(AtypeIsConst(nullptr));
  for (Atype *t : {list, prod, prop}) AtypeRelease(t);
}

// The count goes from 1 to 2 when the slot takes its reference, stays at 2 when the same term is
// assigned again, and returns to 1 when the slot is cleared. The assignment must survive old and
// new value being the same object.
TEST_F(LogicTypeTest, AssignKeepsCountsRight) {
  Atype *slot = nullptr;
  Atype *z = Z();
  AtypeAssign(&slot, z);
  EXPECT_EQ(z->refcnt, 2u);
  AtypeAssign(&slot, z);
  EXPECT_EQ(z->refcnt, 2u);
  AtypeAssign(&slot, nullptr);
  EXPECT_EQ(z->refcnt, 1u);
  AtypeRelease(z);
  Kind *kslot = nullptr;
  Kind *star = KindStar();
  KindAssign(&kslot, star);
  EXPECT_EQ(star->refcnt, 2u);
  KindAssign(&kslot, nullptr);
  KindRelease(star);
}

using LogicTypeDeathTest = LogicTypeTest;

// EXPECT_EXIT runs its statement in a child process, so terms built there need no release. The
// last argument is a pattern searched for in the error output, which is why the final dot is
// escaped in the last case.
TEST_F(LogicTypeDeathTest, CheckedFormsStopWithTheirMessages) {
  EXPECT_EXIT(
      {
        Atype *a = AtypeNewUnifVarCopyName("a", KindStar());
        AtypeUnifyChecked(a, ListOf(AtypeRetain(a)));
      },
      testing::ExitedWithCode(1), "Circular type");
  EXPECT_EXIT(AtypeUnifyChecked(ListOf(Z()), ListOf(Bool())), testing::ExitedWithCode(1),
              "Cannot unify types Z and bool");
  EXPECT_EXIT(AtypeUnifyChecked(AtypeNewUnifVarCopyName("a", KindStar()), AtypeNewConst(list_)),
              testing::ExitedWithCode(1), "Incompatible kind");
  EXPECT_EXIT(AtypeUnifyChecked(Z(), nullptr), testing::ExitedWithCode(1),
              "Cannot unify missing assertion type");
  EXPECT_EXIT(AtypeCheckStarKind(AtypeNewConst(list_)), testing::ExitedWithCode(1),
              "Incompatible kind");
  EXPECT_EXIT(AtypeInferKind(AtypeNewApp(Z(), Z())), testing::ExitedWithCode(1),
              "Incompatible kind");
  EXPECT_EXIT(KindUnifyChecked(KindStar(), nullptr), testing::ExitedWithCode(1),
              "Cannot unify missing kind");
  EXPECT_EXIT(
      {
        Kind *k = KindNewVar();
        KindUnifyChecked(k, KindArrow(KindRetain(k), KindStar()));
      },
      testing::ExitedWithCode(1), "Circular kind");
  EXPECT_EXIT(KindCheckResolved(KindNamedVar("K")), testing::ExitedWithCode(1),
              "Kind 'K' cannot be inferred");
  // The message puts an underscore before the variable's name. The variable sits inside an arrow,
  // so the check has to walk the whole type.
  EXPECT_EXIT(AtypeCheckResolved(AtypeNewArrow(Z(), AtypeNewUnifVarCopyName("t", KindStar()))),
              testing::ExitedWithCode(1), "Type variable '_t cannot be inferred");
  EXPECT_EXIT(AtypeFreezeChecked(AtypeNewUnifVarCopyName("t", KindStar())), testing::ExitedWithCode(1),
              "cannot freeze an unresolved or unbound binder type");
  EXPECT_EXIT(KindFreeze(KindNewVar()), testing::ExitedWithCode(1),
              "cannot freeze unresolved binder kind");
  EXPECT_EXIT(
      {
        CoreType *t = CoreTypeNewFreeRef(77);
        AtypeFromCoreType(t, &env_);
      },
      testing::ExitedWithCode(1), "Unknown type constructor id: 77");
  // Overwriting the tag is the way to reach the branch for a tag that no constructor produces.
  EXPECT_EXIT(
      {
        Atype *t = Z();
        t->tag = 17;
        AtypeClone(t);
      },
      testing::ExitedWithCode(1), "Cannot clone unknown assertion type\\.");
}

// The patterns fix the failed condition and the source name but accept any line number, so edits
// to the implementation do not disturb them. Releasing at 0 would wrap the counter around, and
// copying at SIZE_MAX would bring it back to 0, so both must stop first.
TEST_F(LogicTypeDeathTest, KindCountsAreChecked) {
  const char *re_zero = "Internal check failed: kind->refcnt != 0 \\(compiler/logic_type:[0-9]+\\)";
  const char *re_max =
      "Internal check failed: kind->refcnt != SIZE_MAX \\(compiler/logic_type:[0-9]+\\)";
  EXPECT_EXIT(
      {
        Kind *k = KindStar();
        k->refcnt = 0;
        KindRelease(k);
      },
      testing::ExitedWithCode(1), re_zero);
  EXPECT_EXIT(
      {
        Kind *k = KindStar();
        k->refcnt = SIZE_MAX;
        KindCopy(k);
      },
      testing::ExitedWithCode(1), re_max);
}

}  // namespace
