// Logic terms: the pointer-offset merge, equality, substitution, occurrence,
// type substitution, the list operations and the reals-used flag.
#include "assertions/expr_val.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/memory.h"
#include "compiler/real_lit.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/common/printed.h"

namespace {

using ExprValTest = LogicEnvTest;
using ExprValDeathTest = LogicEnvTest;

// The argument 0 selects the signed type: the dumps show this one as I32, while StoreCTypeInt8(1)
// below shows as U8.
StoreCType *I32() { return StoreCTypeInt32(0); }

// Each case stacks one pointer offset on another and compares the dump, where each level of the
// term is indented by two spaces. Offsets over the same element type fold into one node whose
// index is old + new.
TEST_F(ExprValTest, PointerOffsetsOfOneElementTypeMerge) {
  struct Case {
    const char *name;
    std::function<ExprVal *()> build;
    const char *want;
  };
  const Case cases[] = {
      {"OldIndexZero",
       [&] {
         // The older index is the constant 0, so the merged index is plain j and no add node with
         // a zero operand is built.
         return ExprValNewPtrOffsetStore(ExprValNewPtrOffsetStore(V("p"), C(0), I32()), V("j"),
                                         I32());
       },
       "ptr_offset I32\n  app p\n  app j\n"},
      {"NewIndexZero",
       [&] {
         // The mirror case: a new index of 0 leaves the older index i as it was.
         return ExprValNewPtrOffsetStore(ExprValNewPtrOffsetStore(V("p"), V("i"), I32()), C(0),
                                         I32());
       },
       "ptr_offset I32\n  app p\n  app i\n"},
      {"OldPlusNewWithTheOldOnTheLeft",
       [&] {
         // The older index must be the left operand. Equality does not reorder operands, so add j
         // i would be a different term from add i j.
         return ExprValNewPtrOffsetStore(ExprValNewPtrOffsetStore(V("p"), V("i"), I32()), V("j"),
                                         I32());
       },
       "ptr_offset I32\n  app p\n  add\n    app i\n    app j\n"},
      {"NoOldIndex",
       [&] {
         // A null index counts as no index at all: the new one takes its place without an add.
         return ExprValNewPtrOffsetStore(ExprValNewPtrOffsetStore(V("p"), nullptr, I32()), V("j"),
                                         I32());
       },
       "ptr_offset I32\n  app p\n  app j\n"},
      {"DifferentElementTypesStayNested",
       [&] {
         // An index counts elements of its node's type, so i steps of I32 and j steps of U8 have
         // no common sum. The two nodes have to stay apart.
         return ExprValNewPtrOffsetStore(ExprValNewPtrOffsetStore(V("p"), V("i"), I32()), V("j"),
                                         StoreCTypeInt8(1));
       },
       "ptr_offset U8\n  ptr_offset I32\n    app p\n    app i\n  app j\n"},
      {"OnlyOneLevelMerges",
       [&] {
         // Each constructor call looks only at the node directly below it. mid has already become
         // p + (i + j), so the last call again finds a single offset and yields p + ((i + j) + k),
         // nested to the left.
         ExprVal *inner = ExprValNewPtrOffsetStore(V("p"), V("i"), I32());
         ExprVal *mid = ExprValNewPtrOffsetStore(inner, V("j"), I32());
         return ExprValNewPtrOffsetStore(mid, V("k"), I32());
       },
       "ptr_offset I32\n  app p\n  add\n    add\n      app i\n      app j\n    app k\n"},
      {"FromNimbratype",
       [&] {
         // The constructor that takes a Nimbratype must end in the same merge and the same I32
         // storage type, hence the same dump as in the case built from storage types.
         return ExprValNewPtrOffset(ExprValNewPtrOffset(V("p"), V("i"), NimbratypeInt(0)), V("j"),
                                    NimbratypeInt(0));
       },
       "ptr_offset I32\n  app p\n  add\n    app i\n    app j\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExprPtr e(c.build());
    EXPECT_EQ(D(e.get()), c.want);
  }
}

// Two terms are equal only if they have the same shape and contents. x + 1 differs from 1 + x,
// 1.50 differs from 1.5, a null text differs from an empty one, and a null argument list differs
// from an empty list.
TEST_F(ExprValTest, EqualityIsStructural) {
  struct Case {
    const char *name;
    std::function<ExprVal *()> a, b;
    bool want;
  };
  // The builders capture these values by reference and run only in the loop below, so both must
  // live as long as the table.
  FloatValue half{}, third{};
  FloatValueSetFp64(&half, 0.5);
  FloatValueSetFp64(&third, 1.0 / 3);
  const Case cases[] = {
      {"TimeCostTerms", [] { return ExprValNewTimeCost(); }, [] { return ExprValNewTimeCost(); },
       true},
      {"StringsWithNullTexts", [] { return ExprValNewStringLit(nullptr); },
       [] { return ExprValNewStringLit(nullptr); }, true},
      {"NullTextAndEmptyText", [] { return ExprValNewStringLit(nullptr); },
       [] { return ExprValNewStringLit(""); }, false},
      {"NullAgainstEmptyArgumentList",
       [&] { return ExprValNewApp(Id("f"), PolyTypeListNew(), nullptr); },
       [&] { return ExprValNewApp(Id("f"), PolyTypeListNew(), ExprValListNew()); }, false},
      {"NoNormalisation", [&] { return Add(V("x"), C(1)); }, [&] { return Add(C(1), V("x")); },
       false},
      {"TypeArgumentsCount", [&] { return TApp("f", {TZ()}, {V("x")}); },
       [&] { return TApp("f", {TNat()}, {V("x")}); }, false},
      {"FloatsBitwise", [&] { return ExprValNewFloatConst(&half); },
       [&] { return ExprValNewFloatConst(&half); }, true},
      {"DifferentFloats", [&] { return ExprValNewFloatConst(&half); },
       [&] { return ExprValNewFloatConst(&third); }, false},
      {"RealsByText", [] { return ExprValNewRealLit(RealLitNew("1.50")); },
       [] { return ExprValNewRealLit(RealLitNew("1.5")); }, false},
      {"FieldIds", [&] { return ExprValNewFieldAddr(V("p"), 7); },
       [&] { return ExprValNewFieldAddr(V("p"), 8); }, false},
      {"BoundAgainstFree", [] { return Bound(0); }, [&] { return V("x"); }, false},
      {"SizesByStorageType", [] { return ExprValNewSizeOfStore(I32()); },
       [] { return ExprValNewSizeOfStore(I32()); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExprPtr a(c.a()), b(c.b());
    // Each pair is compared in both directions, so a check made on one side only, such as a null
    // test on the first term's list, would show up.
    EXPECT_EQ(ExprValEqual(a.get(), b.get()), c.want);
    EXPECT_EQ(ExprValEqual(b.get(), a.get()), c.want);
    // The copy is taken from side b. Copying an application with a null argument list gives it an
    // empty one, which is not equal, so that case keeps its null list on side a.
    ExprPtr copy(ExprValDeepCopy(b.get()));
    EXPECT_TRUE(ExprValEqual(copy.get(), b.get()));
  }
  ExprPtr x(V("x"));
  EXPECT_TRUE(ExprValEqual(nullptr, nullptr));
  EXPECT_FALSE(ExprValEqual(x.get(), nullptr));
  EXPECT_FALSE(ExprValEqual(nullptr, x.get()));
}

// A pattern that is a bare head also matches the head of an application. The replacement's
// arguments then come first and the application's own follow: f := g a turns f x y into g a x y.
// Arguments are substituted too, so f (f x) becomes g a (g a x). A pattern with arguments must
// match a whole subterm: f x := y leaves f z alone.
TEST_F(ExprValTest, Substitution) {
  struct Case {
    const char *name;
    std::function<ExprVal *()> term, pattern, replacement;
    const char *want;
  };
  // Type arguments follow their own rule. Those of the replacement win if it has any: f [Z] x with
  // f := g [nat] a gives g [nat] a x. If it has none, the [Z] of the application stays. Those of
  // the pattern are ignored, so f [nat] still matches the head of f [Z] x.
  const Case cases[] = {
      {"HeadInstantiation", [&] { return App("f", {V("x"), V("y")}); }, [&] { return V("f"); },
       [&] { return App("g", {V("a")}); }, "app g\n  app a\n  app x\n  app y\n"},
      {"ReplacementTypeArgumentsWin", [&] { return TApp("f", {TZ()}, {V("x")}); },
       [&] { return V("f"); }, [&] { return TApp("g", {TNat()}, {V("a")}); },
       "app g [nat]\n  app a\n  app x\n"},
      {"OwnTypeArgumentsStayWithoutReplacementOnes", [&] { return TApp("f", {TZ()}, {V("x")}); },
       [&] { return V("f"); }, [&] { return App("g", {V("a")}); }, "app g [Z]\n  app a\n  app x\n"},
      {"PatternTypeArgumentsTakeNoPart", [&] { return TApp("f", {TZ()}, {V("x")}); },
       [&] { return TApp("f", {TNat()}, {}); }, [&] { return V("g"); }, "app g [Z]\n  app x\n"},
      {"ArgumentsOfTheInstantiatedHeadAreSubstituted",
       [&] { return App("f", {App("f", {V("x")})}); }, [&] { return V("f"); },
       [&] { return App("g", {V("a")}); }, "app g\n  app a\n  app g\n    app a\n    app x\n"},
      {"WholeTerm", [&] { return Add(V("x"), C(1)); }, [&] { return Add(V("x"), C(1)); },
       [&] { return V("y"); }, "app y\n"},
      {"EveryOccurrence",
       [&] { return ExprValNewBinop(EXPR_BINOP_MUL, Add(V("x"), C(1)), V("x")); },
       [&] { return V("x"); }, [] { return C(3); }, "mul\n  add\n    const 3\n    const 1\n  const 3\n"},
      {"PatternWithArguments", [&] { return Add(App("f", {V("x")}), App("f", {V("z")})); },
       [&] { return App("f", {V("x")}); }, [&] { return V("y"); },
       "add\n  app y\n  app f\n    app z\n"},
      {"IntoOffsetsFieldsAndIndices",
       [&] {
         // One x stands as the base of the offset, one as its index and one as the outer index,
         // and all three become q. The field id 5 and the element type are not terms and stay.
         return ExprValNewIndex(
             ExprValNewFieldAddr(ExprValNewPtrOffsetStore(V("x"), V("x"), I32()), 5), V("x"));
       },
       [&] { return V("x"); }, [&] { return V("q"); },
       "index\n  field_addr ?5\n    ptr_offset I32\n      app q\n      app q\n  app q\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExprPtr pattern(c.pattern()), replacement(c.replacement());
    // Pattern and replacement are only borrowed. Their dumps are kept so that a substitution that
    // changed them, or moved parts of them into the result, is noticed.
    std::string pattern_before = D(pattern.get()), replacement_before = D(replacement.get());
    // The term itself is handed over. Its root may be replaced, as in WholeTerm, so only the
    // returned pointer may be used and freed afterwards.
    ExprPtr e(ExprValSubst(c.term(), pattern.get(), replacement.get()));
    EXPECT_EQ(D(e.get()), c.want);
    EXPECT_EQ(D(pattern.get()), pattern_before);
    EXPECT_EQ(D(replacement.get()), replacement_before);
  }
  ExprPtr x(V("x"));
  ExprVal *same = x.get();
  // Without a pattern the very same pointer comes back. x still owns it, so the result must not go
  // into a second ExprPtr, which would free the term twice.
  EXPECT_EQ(ExprValSubst(same, nullptr, x.get()), same);
  EXPECT_EQ(ExprValSubst(nullptr, x.get(), x.get()), nullptr);
}

// The search compares the pattern with whole subterms, the term itself included. It is narrower
// than ExprValSubst: f is not contained in f y, although substituting f would rewrite that head.
TEST_F(ExprValTest, ContainsLooksOnlyAtSubterms) {
  struct Case {
    const char *name;
    std::function<ExprVal *()> term, pattern;
    bool want;
  };
  // The false cases put the sought name or type where no term stands: a type argument, a storage
  // type, a head, a string's text. For the type argument, the pattern is a variable whose id is
  // the number of the type Z, so mixing up type ids and term ids would give true.
  const Case cases[] = {
      {"Argument", [&] { return App("f", {Add(V("x"), C(1))}); }, [&] { return V("x"); }, true},
      {"WholeTerm", [&] { return V("x"); }, [&] { return V("x"); }, true},
      {"IndexOfOffset", [&] { return ExprValNewPtrOffsetStore(V("p"), V("i"), I32()); },
       [&] { return V("i"); }, true},
      {"NotTheTypeArguments", [&] { return TApp("f", {TZ()}, {V("y")}); },
       [] { return ExprValNewVar(static_cast<int32_t>(kAtypeZ)); }, false},
      {"NotTheStorageType", [&] { return ExprValNewPtrOffsetStore(V("p"), V("i"), I32()); },
       [] { return ExprValNewSizeOfStore(I32()); }, false},
      {"NotTheHead", [&] { return App("f", {V("y")}); }, [&] { return V("f"); }, false},
      {"NotTheText", [] { return ExprValNewStringLit("x"); }, [&] { return V("x"); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExprPtr e(c.term()), p(c.pattern());
    EXPECT_EQ(ExprValContains(e.get(), p.get()), c.want);
  }
  ExprPtr x(V("x"));
  EXPECT_FALSE(ExprValContains(nullptr, x.get()));
}

// Z occurs inside a list type, on a nested application and in the index of an offset, so the walk
// has to enter types, arguments and offset indices. The storage type I32 is left as it is.
TEST_F(ExprValTest, TypeSubstitutionReachesTypeArgumentsOnly) {
  ExprPtr e(Add(TApp("f", {TListOf(TZ())}, {TApp("g", {TZ()}, {})}),
                ExprValNewPtrOffsetStore(V("p"), TApp("h", {TZ()}, {}), I32())));
  PolyType *z = TZ(), *nat = TNat();
  // The change is made in place: the result is ignored here and e itself is dumped next.
  ExprValSubstPolyType(e.get(), z, nat);
  EXPECT_EQ(D(e.get()),
            "add\n  app f [list nat]\n    app g [nat]\n  ptr_offset I32\n    app p\n"
            "    app h [nat]\n");
  EXPECT_EQ(ExprValSubstPolyType(e.get(), nullptr, nat), e.get());
  // z and nat still belong to the caller. e now has nat in three places and is freed after this,
  // so it must not share the node freed here.
  PolyTypeFree(z);
  PolyTypeFree(nat);
}

// A deep copy turns missing type and argument lists into empty ones. Code that works on a copy
// finds lists there even where the original had null.
TEST_F(ExprValTest, DeepCopyOfAnApplicationWithoutArgumentList) {
  ExprPtr e(ExprValNewApp(Id("f"), nullptr, nullptr));
  // The dump marks a null argument list with args=null, which is how it can be told from an empty
  // one in the copy's dump below.
  EXPECT_EQ(D(e.get()), "app f args=null\n");
  ExprPtr copy(ExprValDeepCopy(e.get()));
  ASSERT_NE(copy->app.args, nullptr);
  ASSERT_NE(copy->app.type_args, nullptr);
  EXPECT_TRUE(ExprValListIsEmpty(copy->app.args));
  EXPECT_EQ(D(copy.get()), "app f\n");
  // Null and empty lists are unequal, so this is a term whose copy does not equal it.
  EXPECT_FALSE(ExprValEqual(e.get(), copy.get()));

  // A copy owns everything it holds: freeing the original leaves it whole.
  ExprPtr full(ExprValNewIndex(ExprValNewStringLit("abc"),
                               ExprValNewUnop(EXPR_UNOP_NEG, ExprValNewRealLit(RealLitNew("2.5")))));
  ExprPtr full_copy(ExprValDeepCopy(full.get()));
  full.reset();
  EXPECT_EQ(D(full_copy.get()), "index\n  string \"abc\"\n  neg\n    real 2.5\n");
  EXPECT_EQ(ExprValDeepCopy(nullptr), nullptr);
  ExprValFree(nullptr);
}

// The flag is shared state outside the terms: it stays set until it is reset. Hence the reset
// after each constructor, so that each check speaks for one constructor alone.
TEST_F(ExprValTest, RealsUsedFlagIsSetOnlyByTheTwoConstructors) {
  FloatValue v{};
  FloatValueSetFp32(&v, 1.5f);
  ExprPtr f(ExprValNewFloatConst(&v));
  EXPECT_TRUE(ExprValRealsUsed());
  EXPECT_EQ(D(f.get()), "float 1.5f\n");
  ExprValRealsUsedReset();
  ExprPtr r(ExprValNewRealLit(RealLitNew("0.25")));
  EXPECT_TRUE(ExprValRealsUsed());
  ExprValRealsUsedReset();

  // Copying a float or a real must leave the flag clear, even though the copies hold such
  // constants.
  ExprPtr copies(Add(ExprValDeepCopy(f.get()), ExprValDeepCopy(r.get())));
  // A size of double and a string that reads 1.5 mention reals without being real constants, so
  // they must not set the flag either.
  ExprPtr others(ExprValNewIndex(ExprValNewSizeOf(NimbratypeDouble()),
                                 Add(ExprValNewTimeCost(), ExprValNewStringLit("1.5"))));
  EXPECT_FALSE(ExprValRealsUsed());
}

TEST_F(ExprValTest, FloatTextAndBitwiseOperators) {
  FloatValue v{};
  FloatValueSetFp64(&v, 2.0);
  ExprPtr f(ExprValNewFloatConst(&v));
  char *text = ExprValFloatText(f.get());
  EXPECT_STREQ(text, "2.0");
  // The text is allocated for the caller, who releases it with free.
  free(text);
  ExprPtr x(V("x"));
  EXPECT_EQ(ExprValFloatText(x.get()), nullptr);
  EXPECT_EQ(ExprValFloatText(nullptr), nullptr);
  // Both terms print to one stream, so the expected 2.0 also shows that a term other than a float
  // adds nothing.
  EXPECT_EQ(PrintedText([&](FILE *out) {
              ExprValFloatPrint(f.get(), out);
              ExprValFloatPrint(x.get(), out);
            }),
            "2.0");
  // The bitwise operators are the codes 5 to 9. The loop goes past both ends, so 4, 10 and even -1
  // must be answered with false.
  for (int32_t op = -1; op <= 10; op++) {
    EXPECT_EQ(ExprBinopIsBitwise(op), op >= 5 && op <= 9) << op;
  }
}

// Dumps each value in list order. A null list and an empty one both give no items, and the walk
// follows only next, so the tests check tail separately.
std::vector<std::string> Items(const ExprValList *list, SymbolEnv *env) {
  std::vector<std::string> items;
  if (list == nullptr) return items;
  for (const ExprValListNode *n = list->head; n != nullptr; n = n->next) {
    items.push_back(DumpExprVal(n->value, env));
  }
  return items;
}

// Every block builds and frees its own lists. Many of the checks concern tail, which appending
// relies on and a walk from the head would not show.
TEST_F(ExprValTest, ListOperations) {
  using Strings = std::vector<std::string>;
  {
    SCOPED_TRACE("ConcatWithItself");
    ExprValList *l = List({C(1), C(2)});
    // Linking the tail of l to its own head would close a ring that no walk could leave, so a list
    // joined to itself comes back unchanged.
    EXPECT_EQ(ExprValListConcat(l, l), l);
    EXPECT_EQ(ExprValListLength(l), 2);
    EXPECT_EQ(l->tail->next, nullptr);
    ExprValListFree(l);
  }
  {
    SCOPED_TRACE("EmptyFirstIsFreed");
    ExprValList *second = List({C(1)});
    // The first header is not kept anywhere here, so the call has to release it when it returns
    // the second list.
    EXPECT_EQ(ExprValListConcat(ExprValListNew(), second), second);
    ExprValListFree(second);
  }
  {
    SCOPED_TRACE("NullSides");
    ExprValList *l = List({C(1)});
    EXPECT_EQ(ExprValListConcat(nullptr, l), l);
    EXPECT_EQ(ExprValListConcat(l, nullptr), l);
    EXPECT_EQ(ExprValListConcat(l, ExprValListNew()), l);  // the empty header is freed
    // The join takes over both lists, so only the joined one is freed. Its tail must be the former
    // tail of the second list, the node with 3.
    ExprValList *joined = ExprValListConcat(l, List({C(2), C(3)}));
    EXPECT_EQ(Items(joined, &env), (Strings{"const 1\n", "const 2\n", "const 3\n"}));
    EXPECT_EQ(joined->tail->value->const_value, 3u);
    ExprValListFree(joined);
  }
  {
    SCOPED_TRACE("RemoveLastMovesTheTail");
    ExprValList *l = List({C(1), C(2), C(3)});
    // Kept before the removal, because this node must become the new tail.
    ExprValListNode *second = l->head->next;
    ExprValListRemoveNode(l, l->tail);
    EXPECT_EQ(l->tail, second);
    EXPECT_EQ(second->next, nullptr);
    // Appending goes through tail: a stale one would hang the 4 on the removed node and lose it.
    ExprValListAppend(C(4), l);
    EXPECT_EQ(Items(l, &env), (Strings{"const 1\n", "const 2\n", "const 4\n"}));
    ExprValListFree(l);
  }
  {
    SCOPED_TRACE("RemoveTheOnlyNode");
    ExprValList *l = List({C(1)});
    ExprValListRemoveNode(l, l->head);
    EXPECT_EQ(l->head, nullptr);
    EXPECT_EQ(l->tail, nullptr);
    EXPECT_TRUE(ExprValListIsEmpty(l));
    ExprValListFree(l);
  }
  {
    SCOPED_TRACE("RemoveAForeignNodeChangesNothing");
    ExprValList *l = List({C(1)});
    // The copy holds an equal value at another address. Removal goes by the node itself and not by
    // its value, so l keeps its element and foreign remains to be freed here.
    ExprValListNode *foreign = ExprValListNodeCopy(l->head);
    ExprValListRemoveNode(l, foreign);
    ExprValListRemoveNode(nullptr, foreign);
    ExprValListRemoveNode(l, nullptr);
    EXPECT_EQ(ExprValListLength(l), 1);
    ExprValListNodeFree(foreign);
    ExprValListFree(l);
  }
  {
    SCOPED_TRACE("PrependReverseNodes");
    // Prepending to a null list creates one, so here the result must be kept. With an existing
    // list the header stays the same and the result may be ignored.
    ExprValList *l = ExprValListPrepend(C(2), nullptr);
    ExprValListPrepend(C(1), l);
    // A copy of the node is appended, since linking the head itself behind the tail would make a
    // ring.
    ExprValListAppendNode(ExprValListNodeCopy(l->head), l);
    ExprValListPrependNode(nullptr, l);
    EXPECT_EQ(Items(l, &env), (Strings{"const 1\n", "const 2\n", "const 1\n"}));
    // 1, 2, 1 reads the same in both directions, so the 9 is what tests the tail: with a tail left
    // on the old last node, now the head, it would land in second place.
    ExprValListReverse(l);
    ExprValListAppend(C(9), l);
    EXPECT_EQ(Items(l, &env), (Strings{"const 1\n", "const 2\n", "const 1\n", "const 9\n"}));
    ExprValListFree(l);
  }
  {
    SCOPED_TRACE("CopyAndEquality");
    // Copying null gives a new empty list, which must be freed and is not equal to null.
    ExprValList *empty = ExprValListDeepCopy(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(ExprValListEqual(nullptr, nullptr));
    EXPECT_FALSE(ExprValListEqual(nullptr, empty));
    EXPECT_FALSE(ExprValListEqual(empty, nullptr));
    ExprValList *l = List({V("x"), C(1)});
    ExprValList *copy = ExprValListDeepCopy(l);
    EXPECT_TRUE(ExprValListEqual(l, copy));
    // Only the copy grows, to three elements against two, so the lists must share no nodes.
    ExprValListAppend(C(2), copy);
    EXPECT_FALSE(ExprValListEqual(l, copy));
    EXPECT_EQ(ExprValListLength(nullptr), 0);
    ExprPtr x(V("x")), y(V("y"));
    ExprValListSubst(l, x.get(), y.get());
    EXPECT_EQ(Items(l, &env), (Strings{"app y\n", "const 1\n"}));
    EXPECT_TRUE(ExprValListContains(l->head, y.get()));
    EXPECT_FALSE(ExprValListContains(l->head, x.get()));
    EXPECT_EQ(ExprValListSubst(nullptr, x.get(), y.get()), nullptr);
    ExprValListFree(empty);
    ExprValListFree(l);
    ExprValListFree(copy);
    ExprValListFree(nullptr);
  }
}

// Covers both ways an array length is released: b loses its length when the variable is removed by
// id, a when the whole environment is freed.
TEST_F(ExprValTest, EnvironmentReleasesLoweredArrayLengths) {
  SymbolEnv local;
  EnvInit(&local);
  LogicVar *var = EnvNewLogicVar(LOGIC_FREE, "a", &local);
  // The variable owns the term assigned here. The length may even mention the variable itself, as
  // a + 4 does, because it refers to it by id.
  var->array_length = Add(ExprValNewVar(var->id), C(4));
  LogicVar *other = EnvNewLogicVar(LOGIC_FREE, "b", &local);
  other->array_length = C(8);
  EnvRemoveLogicVarById(other->id, &local.tables);
  EnvFree(&local);  // LeakSanitizer checks that both lengths went
}

TEST_F(ExprValDeathTest, UnknownTagsAndBoundLookups) {
  struct Case {
    const char *name;
    // Takes a bare pointer, since an ExprPtr would try to free a term whose tag no longer names a
    // kind.
    std::function<void(ExprVal *)> run;
    const char *message;
  };
  const Case cases[] = {
      {"Copy", [](ExprVal *e) { ExprValDeepCopy(e); }, "ExprValDeepCopy: unknown expression tag 12"},
      {"Free", [](ExprVal *e) { ExprValFree(e); }, "ExprValFree: unknown expression tag 12"},
      {"Subst",
       [](ExprVal *e) {
         // The pattern must not be null, because a null pattern hands the term back as it is.
         ExprVal *p = ExprValNewConst(1);
         ExprValSubst(e, p, p);
       },
       "ExprValSubst: unknown expression tag 12"},
      {"SubstPolyType",
       [](ExprVal *e) {
         PolyType *t = PolyTypeApp(kAtypeZ, nullptr);
         ExprValSubstPolyType(e, t, t);
       },
       "ExprValSubstPolyType: unknown expression tag 12"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The statement runs in a child process, which ends with status 1. The term is built and
    // damaged in there, so the parent never has to free it.
    EXPECT_EXIT(
        {
          ExprVal *e = ExprValNewConst(0);
          e->tag = 12;
          c.run(e);
        },
        testing::ExitedWithCode(1), c.message);
  }
  LogicVarRef ref;
  // A bound variable is known only by its index, here 3, and has no symbol id. Asking for one ends
  // the program with the index in the message.
  LogicVarRefOfIndex(&ref, 3);
  EXPECT_EXIT(LogicVarRefId(&ref), testing::ExitedWithCode(1),
              "bound variable 3 reached an unscoped symbol lookup");
}

}  // namespace
