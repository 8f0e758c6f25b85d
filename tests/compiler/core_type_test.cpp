/*
 * Tests the reference-counted trees for core types and kinds: structural equality, closedness,
 * substitution, and the closing and opening that turn free ids into bound indices and back.
 * Constructors take over the references of the children given to them, so a test releases the root
 * and retains a child first if it wants to keep using it. The final tests provoke internal checks
 * in child processes, where changing counts and tags by hand cannot harm the other tests.
 */
#include "compiler/logic_type.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Ids of built-in atypes used as leaves.
const uint32_t kZ = 1;
const uint32_t kNat = 2;
const uint32_t kList = 4;
const uint32_t kProd = 5;

CoreType *Ref(uint32_t id) { return CoreTypeNewFreeRef(id); }
CoreType *Bound(uint64_t index) { return CoreTypeNewBoundRef(index); }
// Takes over the caller's reference to element, so releasing the result also drops that reference.
CoreType *ListOf(CoreType *element) { return CoreTypeNewApp(Ref(kList), element); }
// A product is two nested applications, ((prod a) b), because an application node has a single
// argument.
CoreType *ProdOf(CoreType *a, CoreType *b) {
  return CoreTypeNewApp(CoreTypeNewApp(Ref(kProd), a), b);
}
CoreType *Arrow(CoreType *from, CoreType *to) { return CoreTypeNewArrow(from, to); }

TEST(CoreTypeTest, EqualityIsStructural) {
  CoreType *a = ProdOf(Ref(kZ), Ref(kZ));
  CoreType *b = ProdOf(Ref(kZ), Ref(kZ));
  // The same number as a free id and as a bound index must differ by tag alone.
  CoreType *free1 = Ref(1);
  CoreType *bound1 = Bound(1);
  EXPECT_TRUE(CoreTypeEqual(a, a));
  EXPECT_TRUE(CoreTypeEqual(a, b));
  EXPECT_FALSE(CoreTypeEqual(free1, bound1));
  EXPECT_TRUE(CoreTypeEqual(nullptr, nullptr));
  EXPECT_FALSE(CoreTypeEqual(a, nullptr));
  // Both nodes have equal children, so the tag is again the sole difference.
  CoreType *arrow = Arrow(Ref(kZ), Ref(kZ));
  CoreType *app = CoreTypeNewApp(Ref(kZ), Ref(kZ));
  EXPECT_FALSE(CoreTypeEqual(arrow, app));
  for (CoreType *t : {a, b, free1, bound1, arrow, app}) CoreTypeRelease(t);
}

TEST(CoreTypeTest, LongRightSpinesCompareWithoutDeepRecursion) {
  CoreType *a = Ref(kZ);
  CoreType *b = Ref(kZ);
  // The chain grows through the right side of the arrow. Comparing, checking and releasing it must
  // not use a stack frame for each of the 200000 levels.
  for (int i = 0; i < 200000; i++) {
    a = Arrow(Ref(kZ), a);
    b = Arrow(Ref(kZ), b);
  }
  EXPECT_TRUE(CoreTypeEqual(a, b));
  EXPECT_TRUE(CoreTypeIsLocallyClosed(a));
  CoreTypeRelease(a);
  CoreTypeRelease(b);
}

TEST(CoreTypeTest, Closedness) {
  CoreType *list_z = ListOf(Ref(kZ));
  // Index 0 has no binder around it here. It counts as closed below 1, which admits index 0, but
  // not below 0, which admits none.
  CoreType *list_b0 = ListOf(Bound(0));
  EXPECT_TRUE(CoreTypeIsLocallyClosed(list_z));
  EXPECT_FALSE(CoreTypeIsLocallyClosed(list_b0));
  EXPECT_TRUE(CoreTypeClosedBelow(list_b0, 1));
  EXPECT_FALSE(CoreTypeClosedBelow(list_b0, 0));
  EXPECT_TRUE(CoreTypeIsLocallyClosed(nullptr));
  CoreTypeRelease(list_z);
  CoreTypeRelease(list_b0);
}

TEST(CoreTypeTest, SubstitutionReplacesEqualSubtrees) {
  CoreType *list_z = ListOf(Ref(kZ));
  CoreType *z = Ref(kZ);
  CoreType *nat = Ref(kNat);

  CoreType *list_nat = CoreTypeSubst(list_z, z, nat);
  CoreType *want = ListOf(Ref(kNat));
  EXPECT_TRUE(CoreTypeEqual(list_nat, want));
  EXPECT_EQ(list_z->references, 1u);  // the input keeps its own reference

  uint64_t before = nat->references;
  // The whole input matches, so the result is the replacement itself with one more reference, not
  // a copy.
  CoreType *root = CoreTypeSubst(list_z, list_z, nat);
  EXPECT_EQ(root, nat);
  EXPECT_EQ(nat->references, before + 1);
  CoreTypeRelease(root);

  // A match with a null replacement gives null.
  EXPECT_EQ(CoreTypeSubst(list_z, list_z, nullptr), nullptr);
  // Null matches null, so this too returns nat, with a reference that the next line gives back.
  // The loop at the end drops the original one.
  EXPECT_EQ(CoreTypeSubst(nullptr, nullptr, nat), nat);
  CoreTypeRelease(nat);

  for (CoreType *t : {list_z, z, nat, list_nat, want}) CoreTypeRelease(t);
}

TEST(CoreTypeTest, CloseSharesLeavesAndBuildsNewNodes) {
  CoreType *z = Ref(kZ);
  // The count of a shared leaf depends on its other holders, so the test remembers it instead of
  // expecting 1.
  const uint64_t held = z->references;  // the leaf of a built-in atype is shared
  // The arrow consumes one reference, and the extra retain keeps z usable afterwards.
  CoreType *t = Arrow(CoreTypeRetain(z), Ref(42));
  // Free id 42 becomes bound index 3, so Z -> 42 turns into Z -> #3.
  CoreType *closed = CoreTypeClose(t, 42, 3);
  ASSERT_EQ(closed->tag, CORE_TYPE_ARROW);
  EXPECT_NE(closed, t);
  EXPECT_EQ(CoreTypeArrowFrom(closed), z);  // the Z leaf is shared
  EXPECT_EQ(CoreTypeBoundIndex(CoreTypeArrowTo(closed)), 3u);
  EXPECT_EQ(CoreTypeFreeId(CoreTypeArrowTo(t)), 42u);  // the input is unchanged
  EXPECT_EQ(CoreTypeClose(nullptr, 42, 0), nullptr);
  CoreTypeRelease(closed);
  CoreTypeRelease(t);
  // Once both trees are released, the count must be back where it began, which shows that closing
  // neither leaks nor over-releases the shared leaf.
  EXPECT_EQ(z->references, held);
  CoreTypeRelease(z);
}

TEST(CoreTypeTest, OpenReplacesOneIndexWithoutRenumbering) {
  CoreType *t = Arrow(Bound(0), Bound(1));
  CoreType *z = Ref(kZ);
  // Replacing #0 in #0 -> #1 gives Z -> #1: the remaining index is not lowered to 0.
  CoreType *opened = CoreTypeOpen(t, 0, z);
  EXPECT_EQ(CoreTypeArrowFrom(opened), z);  // shared, not copied
  EXPECT_EQ(CoreTypeBoundIndex(CoreTypeArrowTo(opened)), 1u);
  // A null type passes through even with a null replacement, whereas a real type with a null
  // replacement stops the program, as a death test below shows.
  EXPECT_EQ(CoreTypeOpen(nullptr, 0, nullptr), nullptr);
  CoreTypeRelease(opened);
  CoreTypeRelease(t);
  CoreTypeRelease(z);
}

TEST(CoreTypeTest, ReleasingSharedNodesKeepsTheOtherHolders) {
  CoreType *shared = Arrow(Ref(kZ), Ref(kNat));
  CoreType *outer = ListOf(CoreTypeRetain(shared));
  CoreTypeRelease(outer);
  // Releasing the outer node dropped the reference it had taken over, leaving the one held here.
  // Reading a child next shows that the node is still intact.
  EXPECT_EQ(shared->references, 1u);
  EXPECT_EQ(CoreTypeFreeId(CoreTypeArrowTo(shared)), kNat);
  CoreTypeRelease(shared);
}

TEST(CoreKindTest, Equality) {
  // One argument against two: the kinds first differ in the result of the outer arrow.
  CoreKind *star_to_star = CoreKindNewArrow(CoreKindNewStar(), CoreKindNewStar());
  CoreKind *binary = CoreKindNewArrow(CoreKindNewStar(),
                                      CoreKindNewArrow(CoreKindNewStar(), CoreKindNewStar()));
  CoreKind *binary2 = CoreKindNewArrow(CoreKindNewStar(),
                                       CoreKindNewArrow(CoreKindNewStar(), CoreKindNewStar()));
  EXPECT_FALSE(CoreKindEqual(star_to_star, binary));
  EXPECT_TRUE(CoreKindEqual(binary, binary2));
  EXPECT_TRUE(CoreKindEqual(nullptr, nullptr));
  EXPECT_FALSE(CoreKindEqual(binary, nullptr));
  EXPECT_EQ(CoreKindTag(CoreKindArrowTo(binary)), CORE_KIND_ARROW);
  CoreKindRelease(star_to_star);
  CoreKindRelease(binary);
  CoreKindRelease(binary2);
}

// The line number is left open, so code can move within compiler/logic_type without touching these
// cases.
const char kCheckRe[] = "Internal check failed: %s \\(compiler/logic_type:[0-9]+\\)";

// Builds a regular expression from a condition, putting a backslash before the listed special
// characters so that they match literally, for example "f(x)" becomes "f\(x\)".
std::string CheckMessage(const char *condition) {
  std::string escaped;
  for (const char *p = condition; *p; p++) {
    if (*p == '(' || *p == ')' || *p == '*' || *p == '.' || *p == '+' || *p == '|') escaped += '\\';
    escaped += *p;
  }
  // A longer result would be cut off by snprintf, so a very long condition needs a larger buffer.
  char buffer[512];
  snprintf(buffer, sizeof buffer, kCheckRe, escaped.c_str());
  return buffer;
}

struct DeathCase {
  const char *name;
  void (*run)();
  const char *condition;
};

// Each run must stop at the named check. Several rows overwrite the count of a node, which may be
// a shared leaf, so they belong in a child process.
const DeathCase kDeathCases[] = {
    {"KindReleaseAtZero",
     [] {
       CoreKind *k = CoreKindNewStar();
       k->references = 0;
       CoreKindRelease(k);
     },
     "kind->references != 0"},
    {"KindRetainAtMax",
     [] {
       CoreKind *k = CoreKindNewStar();
       k->references = SIZE_MAX;
       CoreKindRetain(k);
     },
     "kind->references != SIZE_MAX"},
    {"TypeReleaseAtZero",
     [] {
       CoreType *t = CoreTypeNewFreeRef(1);
       t->references = 0;
       CoreTypeRelease(t);
     },
     "type->references != 0"},
    {"TypeRetainAtMax",
     [] {
       CoreType *t = CoreTypeNewFreeRef(1);
       t->references = SIZE_MAX;
       CoreTypeRetain(t);
     },
     "type->references != SIZE_MAX"},
    {"AppWithoutArgument", [] { CoreTypeNewApp(CoreTypeNewFreeRef(4), nullptr); },
     "function != NULL && argument != NULL"},
    {"ArrowWithoutSide", [] { CoreTypeNewArrow(nullptr, CoreTypeNewFreeRef(1)); },
     "from != NULL && to != NULL"},
    {"FreeIdOfBound", [] { CoreTypeFreeId(CoreTypeNewBoundRef(0)); },
     "type != NULL && type->tag == CORE_TYPE_FREE_REF"},
    {"BoundIndexOfFree", [] { CoreTypeBoundIndex(CoreTypeNewFreeRef(1)); },
     "type != NULL && type->tag == CORE_TYPE_BOUND_REF"},
    {"AppFunctionOfNull", [] { CoreTypeAppFunction(nullptr); },
     "type != NULL && type->tag == CORE_TYPE_APP"},
    {"ArrowToOfApp",
     [] { CoreTypeArrowTo(CoreTypeNewApp(CoreTypeNewFreeRef(4), CoreTypeNewFreeRef(1))); },
     "type != NULL && type->tag == CORE_TYPE_ARROW"},
    {"TagOfNull", [] { CoreTypeTag(nullptr); }, "type != NULL"},
    {"SubstOfNullType", [] { CoreTypeSubst(nullptr, CoreTypeNewFreeRef(1), nullptr); },
     "type != NULL"},
};

TEST(CoreTypeDeathTest, InternalChecksNameTheCondition) {
  for (const DeathCase &c : kDeathCases) {
    SCOPED_TRACE(c.name);
    // A plain string is searched for as a regular expression anywhere in the error output, so
    // other text around it is accepted.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), CheckMessage(c.condition));
  }
}

TEST(CoreTypeDeathTest, OpeningNeedsALocallyClosedReplacement) {
  // The replacement is a lone bound index, which could be captured by a binder around the place it
  // is put.
  EXPECT_EXIT(
      {
        CoreType *t = CoreTypeNewArrow(CoreTypeNewBoundRef(0), CoreTypeNewBoundRef(1));
        CoreType *r = CoreTypeNewBoundRef(0);
        CoreTypeOpen(t, 0, r);
      },
      testing::ExitedWithCode(1), "opening a core type requires a locally closed replacement");
  EXPECT_EXIT(CoreTypeOpen(CoreTypeNewBoundRef(0), 0, nullptr), testing::ExitedWithCode(1),
              "opening a core type requires a locally closed replacement");
}

TEST(CoreTypeDeathTest, UnknownTagStopsCloseAndOpen) {
  EXPECT_EXIT(
      {
        CoreType *t = CoreTypeNewFreeRef(1000);  // an id past the shared leaves
        t->tag = 9;
        CoreTypeClose(t, 1000, 0);
      },
      testing::ExitedWithCode(1), "unknown core type node");
  // The replacement is closed, so opening passes that check and gets as far as the unknown tag.
  EXPECT_EXIT(
      {
        CoreType *t = CoreTypeNewFreeRef(1000);
        CoreType *z = CoreTypeNewFreeRef(1);
        t->tag = 9;
        CoreTypeOpen(t, 0, z);
      },
      testing::ExitedWithCode(1), "unknown core type node");
}

}  // namespace
