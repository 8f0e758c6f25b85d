/*
 * Builds small type trees and checks how they compare, copy, take substitutions, convert to core
 * and inference types and back, render as text, and end the process on bad input. Expected trees
 * are written by hand and compared structurally with PolyTypeEqual, so most checks depend on that
 * comparison being strict about tags and argument lists. Ownership is part of what is exercised:
 * constructors take over the trees given to them, while conversions and substitution patterns stay
 * with the caller, who frees them at the end of the test. The rendering fixture registers its
 * declarations under the same ids as the constants, so trees from the shared helpers resolve
 * there.
 */
#include "assertions/poly_type.h"

#include "semantics/env.h"
#include "tests/common/printed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// These ids are matched by literal numbers further down, in the fixture's declarations and the
// expected primitives, so a change here has to be made there too.
const uint32_t kZ = 1, kNat = 2, kBool = 3, kList = 4, kProd = 5, kProp = 6;

// The argument list is present but empty, which is the form that deep copies and conversions from
// core types give back; a null list would compare unequal to it.
PolyType *Prim(uint32_t id) { return PolyTypeApp(id, PolyTypeListNew()); }
// The inner append runs first, so the arguments end up in the order a, b. Both trees and the list
// belong to the result.
PolyType *Args2(uint32_t id, PolyType *a, PolyType *b) {
  return PolyTypeApp(id, PolyTypeListAppend(b, PolyTypeListAppend(a, PolyTypeListNew())));
}

TEST(PolyTypeTest, EqualityAndCopies) {
  PolyType *bare = PolyTypeApp(kZ, nullptr);
  PolyType *empty = Prim(kZ);
  EXPECT_FALSE(PolyTypeEqual(bare, empty));  // an absent list is not an empty one
  PolyType *t = PolyTypeNewArrow(PolyTypeNewList(Prim(kZ)), Args2(kProd, Prim(kZ), Prim(kBool)));
  PolyType *copy = PolyTypeDeepCopy(t);
  EXPECT_TRUE(PolyTypeEqual(t, copy));
  PolyTypeFree(t);  // the copy does not share with the original (ASan checks)
  // Copying the copy after the original is gone walks all of its nodes, so a node still shared
  // with the freed tree would be read here.
  PolyType *again = PolyTypeDeepCopy(copy);
  EXPECT_TRUE(PolyTypeEqual(again, copy));
  PolyType *bare_copy = PolyTypeDeepCopy(bare);
  EXPECT_TRUE(PolyTypeEqual(bare_copy, empty));  // copying fills in an empty list
  // Same id and no arguments, yet a reference differs from an application because the tag counts
  // in the comparison.
  PolyType *ref = PolyTypeNewRef(kZ);
  EXPECT_FALSE(PolyTypeEqual(ref, empty));
  for (PolyType *x : {bare, empty, copy, again, bare_copy, ref}) PolyTypeFree(x);
}

TEST(PolyTypeTest, SubstitutionWorksInPlace) {
  PolyType *t_var = Prim(100);  // T as an application with an empty list
  PolyType *z = Prim(kZ);

  PolyType *list_t = PolyTypeNewList(Prim(100));
  // The match lies below the root, so only the argument is exchanged and the root pointer stays
  // valid. That is why root alone is freed later, not list_t as well.
  PolyType *root = PolyTypeSubst(list_t, t_var, z);
  EXPECT_EQ(root, list_t);
  PolyType *list_z = PolyTypeNewList(Prim(kZ));
  EXPECT_TRUE(PolyTypeEqual(root, list_z));

  PolyType *whole = PolyTypeNewList(Prim(100));
  PolyType *pattern = PolyTypeNewList(Prim(100));
  // Here the pattern equals the whole tree, so callers must go on with the returned pointer; whole
  // is dangling afterwards and is missing from the cleanup loop.
  PolyType *replaced = PolyTypeSubst(whole, pattern, z);  // frees the old root
  EXPECT_TRUE(PolyTypeEqual(replaced, z));
  // The result is a copy of z, not z itself, so the replacement can be used again and both are
  // freed separately.
  EXPECT_NE(replaced, z);

  PolyType *unchanged = PolyTypeNewList(Prim(100));
  // A null replacement turns the call into a no-op, even though the argument matches t_var.
  EXPECT_EQ(PolyTypeSubst(unchanged, t_var, nullptr), unchanged);
  PolyType *want = PolyTypeNewList(Prim(100));
  EXPECT_TRUE(PolyTypeEqual(unchanged, want));

  PolyType *arrow = PolyTypeNewArrow(Prim(100), Prim(100));
  // One z replaces both sides of the arrow. Each side needs its own copy, or freeing the arrow
  // would release the same node twice.
  arrow = PolyTypeSubst(arrow, t_var, z);
  PolyType *want_arrow = PolyTypeNewArrow(Prim(kZ), Prim(kZ));
  EXPECT_TRUE(PolyTypeEqual(arrow, want_arrow));
  for (PolyType *x : {t_var, z, root, list_z, replaced, pattern, unchanged, want, arrow, want_arrow}) {
    PolyTypeFree(x);
  }
}

TEST(PolyTypeTest, ConversionToCoreTypeIsCurried) {
  PolyType *prod = Args2(kProd, Prim(kNat), Prim(kBool));
  CoreType *core = CoreTypeFromPolyType(prod);
  // Arguments are applied one at a time with the first innermost: prod with Nat and Bool becomes
  // ((prod Nat) Bool).
  CoreType *want = CoreTypeNewApp(CoreTypeNewApp(CoreTypeNewFreeRef(kProd), CoreTypeNewFreeRef(kNat)),
                                  CoreTypeNewFreeRef(kBool));
  EXPECT_TRUE(CoreTypeEqual(core, want));
  PolyType *back = PolyTypeFromCoreType(core);
  EXPECT_TRUE(PolyTypeEqual(back, prod));
  // Going back flattens the nested applications into one head with two arguments instead of
  // leaving a chain of one-argument types.
  EXPECT_EQ(PolyTypeListLength(back->args), 2);

  LogicTypeRef bound;
  PolyType *ref = PolyTypeNewRefOf(*LogicTypeRefOfIndex(&bound, 3));
  CoreType *bound_core = CoreTypeFromPolyType(ref);
  // A bound reference keeps its index, here 3, through the conversion instead of being turned into
  // a free id.
  EXPECT_EQ(CoreTypeBoundIndex(bound_core), 3u);
  PolyType *ref_back = PolyTypeFromCoreType(bound_core);
  EXPECT_EQ(ref_back->tag, POLY_TYPE_APP);  // a lone reference comes back as an application
  EXPECT_TRUE(PolyTypeListIsEmpty(ref_back->args));

  PolyType *arrow = PolyTypeNewArrow(Prim(kZ), PolyTypeNewList(Prim(kZ)));
  CoreType *arrow_core = CoreTypeFromPolyType(arrow);
  PolyType *arrow_back = PolyTypeFromCoreType(arrow_core);
  EXPECT_TRUE(PolyTypeEqual(arrow, arrow_back));
  EXPECT_EQ(CoreTypeFromPolyType(nullptr), nullptr);
  EXPECT_EQ(PolyTypeFromCoreType(nullptr), nullptr);

  for (PolyType *x : {prod, back, ref, ref_back, arrow, arrow_back}) PolyTypeFree(x);
  for (CoreType *x : {core, want, bound_core, arrow_core}) CoreTypeRelease(x);
}

TEST(PolyTypeTest, PrimitivesAndConstructors) {
  struct Case { int32_t number; uint32_t id; };
  // Primitive numbers are not type ids: 0 gives id 2 and 1 gives id 1. The last valid number is 4,
  // as 5 is fatal in the death test below.
  const Case cases[] = {{0, kNat}, {1, kZ}, {2, kBool}, {3, kProp}, {4, 7}};
  for (const Case &c : cases) {
    PolyType *t = PolyTypePrimitive(c.number);
    EXPECT_EQ(t->tag, POLY_TYPE_APP);
    EXPECT_EQ(LogicTypeRefId(&t->head), c.id);
    EXPECT_TRUE(PolyTypeListIsEmpty(t->args));
    // The list has to exist even without arguments, since PolyTypeEqual tells an absent list from
    // an empty one.
    EXPECT_NE(t->args, nullptr);
    PolyTypeFree(t);
  }
  PolyType *prop = PolyTypeNewProp();
  EXPECT_EQ(LogicTypeRefId(&prop->head), kProp);
  PolyTypeFree(prop);
}

TEST(PolyTypeListTest, ConcatReverseAndNodes) {
  PolyTypeList *empty = PolyTypeListNew();
  // Appending to a null list creates one, and the inner call runs first, so the order is Z, Nat.
  PolyTypeList *two = PolyTypeListAppend(Prim(kNat), PolyTypeListAppend(Prim(kZ), nullptr));
  PolyTypeList *joined = PolyTypeListConcat(empty, two);  // frees the empty header
  EXPECT_EQ(joined, two);
  // Joining a list to itself has to leave it alone; linking its tail to its own head would make a
  // cycle, and the length of 3 checked below would not hold.
  EXPECT_EQ(PolyTypeListConcat(two, two), two);
  EXPECT_EQ(PolyTypeListConcat(nullptr, two), two);

  PolyTypeList *more = PolyTypeListPrepend(Prim(kBool), nullptr);
  // The nodes of more now belong to joined, giving Z, Nat, Bool, so more is not freed on its own.
  joined = PolyTypeListConcat(two, more);
  ASSERT_EQ(PolyTypeListLength(joined), 3);
  EXPECT_EQ(LogicTypeRefId(&joined->tail->type->head), kBool);

  // Reversal works in place and must swap the head and tail pointers as well, giving Bool, Nat, Z.
  PolyTypeListReverse(joined);
  EXPECT_EQ(LogicTypeRefId(&joined->head->type->head), kBool);
  EXPECT_EQ(LogicTypeRefId(&joined->tail->type->head), kZ);
  EXPECT_EQ(PolyTypeListReverse(nullptr), nullptr);

  // Removing the tail keeps the tail pointer right for later appends.
  PolyTypeListRemoveNode(joined, joined->tail);
  EXPECT_EQ(LogicTypeRefId(&joined->tail->type->head), kNat);
  // The list is now Bool, Nat, Prop. A stale tail pointer would have attached the new node to the
  // removed one.
  PolyTypeListAppend(Prim(kProp), joined);
  EXPECT_EQ(PolyTypeListLength(joined), 3);
  // This node is on the stack and in no list, so removal must neither change the list nor try to
  // free it.
  PolyTypeListNode stranger = {nullptr, nullptr};
  PolyTypeListRemoveNode(joined, &stranger);
  EXPECT_EQ(PolyTypeListLength(joined), 3);

  EXPECT_EQ(PolyTypeListPushNodeFront(nullptr, nullptr), nullptr);
  EXPECT_EQ(PolyTypeListPushNodeBack(nullptr, joined), joined);
  EXPECT_EQ(PolyTypeListNodeCopy(nullptr), nullptr);
  // A copied node is pushed because linking the original would put it in two lists, and both are
  // freed below.
  PolyTypeListNode *node = PolyTypeListNodeCopy(joined->head);
  PolyTypeList *pushed = PolyTypeListPushNodeBack(node, nullptr);
  EXPECT_EQ(PolyTypeListLength(pushed), 1);
  PolyTypeList *copy = PolyTypeListDeepCopy(joined);
  EXPECT_TRUE(PolyTypeListEqual(copy, joined));
  EXPECT_FALSE(PolyTypeListEqual(copy, pushed));
  EXPECT_FALSE(PolyTypeListEqual(copy, nullptr));
  EXPECT_TRUE(PolyTypeListEqual(nullptr, nullptr));
  PolyTypeList *null_copy = PolyTypeListDeepCopy(nullptr);
  EXPECT_TRUE(PolyTypeListIsEmpty(null_copy));

  PolyType *z = Prim(kZ), *nat = Prim(kNat);
  // The copy holds Bool, Nat, Prop and therefore no match for z, so its elements must come through
  // unchanged.
  PolyTypeListSubst(copy, z, nat);
  EXPECT_EQ(LogicTypeRefId(&copy->tail->type->head), kProp);
  EXPECT_EQ(LogicTypeRefId(&copy->head->next->type->head), kNat);
  for (PolyTypeList *l : {joined, pushed, copy, null_copy}) PolyTypeListFree(l);
  PolyTypeFree(z);
  PolyTypeFree(nat);
}

// Renderings need atype declarations, which the environment holds.
class AtypeRenderingTest : public testing::Test {
 protected:
  // Kinds must agree with the number of arguments used in the tests: one for list, two for prod
  // and pair. Id 200 stands for a constructor without a notation of its own.
  void SetUp() override {
    EnvInit(&env_);
    EnvAddAtypeWithId("Z", KindStar(), 1, &env_);
    EnvAddAtypeWithId("bool", KindStar(), 3, &env_);
    EnvAddAtypeWithId("list", KindArrow(KindStar(), KindStar()), 4, &env_);
    EnvAddAtypeWithId("prod", KindArrow(KindStar(), KindArrow(KindStar(), KindStar())), 5, &env_);
    EnvAddAtypeWithId("Prop", KindStar(), 6, &env_);
    EnvAddAtypeWithId("pair", KindArrow(KindStar(), KindArrow(KindStar(), KindStar())), 200,
                      &env_);
  }
  void TearDown() override { EnvFree(&env_); }

  // Takes over the written type and frees it once converted; the caller releases the returned
  // Atype.
  Atype *Of(PolyType *written) {
    Atype *t = PolyTypeToAtype(written, &env_);
    PolyTypeFree(written);
    return t;
  }
  // The printer may return null, which is shown as a marker so that it can be compared like any
  // other text.
  std::string Mangled(Atype *t) {
    char *name = AtypeMangledName(t);
    std::string result = name != nullptr ? name : "<null>";
    free(name);
    return result;
  }
  std::string Unicode(Atype *t) {
    return PrintedText([&](FILE *out) { AtypePrintUnicode(out, t); });
  }

  SymbolEnv env_;
};

TEST_F(AtypeRenderingTest, MangledAndUnicodeNames) {
  struct Case { const char *name; PolyType *type; const char *mangled; const char *unicode; };
  // Arrow, list and product have their own prefixes. Other constructors are spelled as nested
  // applications, so pair applied to Z twice gives _App__App_pair_Z_Z. Each type is built once
  // here and consumed by Of in the loop.
  Case cases[] = {
      {"Arrow", PolyTypeNewArrow(Prim(kZ), Prim(kProp)), "_Imply_Z_Prop", "(Z → Prop)"},
      {"NestedList", PolyTypeNewList(PolyTypeNewList(Prim(kZ))), "_List__List_Z", "[[Z]]"},
      {"Product", Args2(kProd, Prim(kZ), PolyTypeNewList(Prim(kBool))), "_Prod_Z__List_bool",
       "(Z × [Bool])"},
      {"UserConstructor", Args2(200, Prim(kZ), Prim(kZ)), "_App__App_pair_Z_Z",
       "((pair Z) Z)"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    Atype *t = Of(c.type);
    EXPECT_EQ(Mangled(t), c.mangled);
    EXPECT_EQ(Unicode(t), c.unicode);
    AtypeRelease(t);
  }
}

TEST_F(AtypeRenderingTest, RoundTripThroughInferenceTypes) {
  LogicTypeRef bound;
  // The bound reference is written as an application with an empty list, because that is how a
  // lone reference comes back from a core type; a plain reference would fail the final comparison.
  PolyType *written = PolyTypeNewArrow(
      Args2(kProd, Prim(kZ), PolyTypeNewList(Prim(kBool))),
      PolyTypeNewAppOf(*LogicTypeRefOfIndex(&bound, 0), PolyTypeListNew()));
  // Of is not used here, since it would free written, which is still needed for the comparison
  // after the round trip.
  Atype *inferred = PolyTypeToAtype(written, &env_);
  ASSERT_EQ(inferred->tag, ATYPE_ARROW);
  EXPECT_EQ(inferred->arrow.to->tag, ATYPE_BOUND);  // bound references stay bound
  CoreType *frozen = AtypeFreeze(inferred, nullptr, 0, nullptr);
  PolyType *back = PolyTypeFromCoreType(frozen);
  EXPECT_TRUE(PolyTypeEqual(back, written));
  EXPECT_EQ(PolyTypeToAtype(nullptr, &env_), nullptr);
  CoreTypeRelease(frozen);
  AtypeRelease(inferred);
  PolyTypeFree(written);
  PolyTypeFree(back);
}

TEST_F(AtypeRenderingTest, VariablesAndBoundReferences) {
  Atype *u = AtypeNewUnifVarCopyName("u", KindStar());
  Atype *b = AtypeNewConst(EnvFindAtypeById(3, &env_));
  // Once unified, u prints as its solution, bool, and no longer under its own name. The caller
  // still holds both u and b and releases each.
  ASSERT_EQ(AtypeUnify(u, b, nullptr), 1);
  EXPECT_EQ(Mangled(u), "bool");
  EXPECT_EQ(Unicode(u), "Bool");
  Atype *free_u = AtypeNewUnifVarCopyName("w", KindStar());
  EXPECT_EQ(Mangled(free_u), "w");
  Atype *q = AtypeNewQuantVar("T", KindStar());
  EXPECT_EQ(Mangled(q), "T");
  EXPECT_EQ(Unicode(q), "?T");
  Atype *bound = AtypeNewBound(2);
  EXPECT_EQ(Mangled(bound), "#2");
  EXPECT_EQ(Unicode(bound), "#2");
  EXPECT_EQ(Mangled(nullptr), "<null>");
  for (Atype *t : {u, b, free_u, q, bound}) AtypeRelease(t);
}

TEST(PolyTypeDeathTest, FatalPathsWriteOneLineAndExitWithOne) {
  // The anchors at both ends demand that this single line is all the child process writes to its
  // error stream.
  EXPECT_EXIT(PolyTypePrimitive(5), testing::ExitedWithCode(1),
              "^PolyTypePrimitive: unknown primitive type 5\n$");
  // The head of the application is an arrow, but a PolyType application can only store a reference
  // as its head.
  EXPECT_EXIT(
      {
        CoreType *bad = CoreTypeNewApp(
            CoreTypeNewArrow(CoreTypeNewFreeRef(1), CoreTypeNewFreeRef(1)), CoreTypeNewFreeRef(1));
        PolyTypeFromCoreType(bad);
      },
      testing::ExitedWithCode(1), "^PolyType cannot represent a non-reference type head\n$");
  struct Case { const char *name; void (*run)(PolyType *); const char *message; };
  const Case cases[] = {
      {"Copy", [](PolyType *t) { PolyTypeDeepCopy(t); }, "^PolyTypeDeepCopy: unknown poly type tag 9\n$"},
      {"Free", [](PolyType *t) { PolyTypeFree(t); }, "^PolyTypeFree: unknown poly type tag 9\n$"},
      {"ToCore", [](PolyType *t) { CoreTypeFromPolyType(t); },
       "^CoreTypeFromPolyType: unknown poly type tag 9\n$"},
      {"Subst",
       [](PolyType *t) {
         // A null replacement would leave the tree as it is, so a real one is passed to make the
         // call look at the bad tag.
         PolyType *z = PolyTypeNewRef(1);
         PolyTypeSubst(t, z, z);
       },
       "^PolyTypeSubst: unknown poly type tag 9\n$"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          PolyType *t = PolyTypeNewRef(1);
          t->tag = 9;
          c.run(t);
        },
        testing::ExitedWithCode(1), c.message);
  }
  EXPECT_EXIT(
      {
        LogicTypeRef r;
        LogicTypeRefId(LogicTypeRefOfIndex(&r, 1));
      },
      testing::ExitedWithCode(1), "bound type reference used where a free identity is required");
  // Both references get the same kind, so a difference in kind cannot settle the comparison before
  // the unknown value is met.
  EXPECT_EXIT(
      {
        LogicTypeRef a;
        LogicTypeRef b;
        LogicTypeRefOfId(&a, 1);
        LogicTypeRefOfId(&b, 1);
        a.kind = b.kind = 7;
        LogicTypeRefEqual(&a, &b);
      },
      testing::ExitedWithCode(1), "unknown type reference kind");
}

}  // namespace
