// Matching of rule patterns against goal terms, propositions and atoms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "assertions/mapping.h"
#include "strategy/match.h"
#include "strategy/pattern.h"
#include "tests/strategy/unify_fixture.h"

namespace {

// Matches hand-built patterns against goal terms, atoms, propositions and types, and compares both
// the returned 0 or 1 and the bindings left behind. The bindings carry the state: a pattern
// variable binds where it is first met and must agree when met again. Tests that need independent
// results therefore start from an empty mapping, while those about agreement reuse one on purpose.
// A second mapping, handed to matchSeparation as types, gives the declared logic types of pattern
// variables. When such a type depends on a storage variable that is still unbound, the check is
// kept in the bindings as a type pair.
char *Str(const char *text) { return strdup(text); }
PatternExpr *PV(const char *name) { return PatternExprPatternVar(Str(name)); }
// Cons puts an item in front, so the items are walked backwards to keep the written order: for {x,
// y} it adds y to null, then x before y. An empty list gives null.
PatternExprList *PList(std::initializer_list<PatternExpr *> items) {
  PatternExprList *list = nullptr;
  for (auto it = std::rbegin(items); it != std::rend(items); ++it) {
    list = PatternExprListCons(*it, list);
  }
  return list;
}
PatternStoreCType *I32() { return PatternStoreCTypeOfStoreCType(StoreCTypeInt32(0)); }

class MatchTest : public UnifyFixture {
 protected:
  void SetUp() override {
    UnifyFixture::SetUp();
    bindings_ = charMappingNew(1);
  }
  void TearDown() override {
    charMappingFree(bindings_);
    UnifyFixture::TearDown();
  }
  // Turns a binding into text, so that a missing binding, one of another kind and a term can all
  // be compared with one string. The tag is tested before the cast, because the payload is a term
  // only under that tag.
  std::string Bound(const char *name) {
    const MappingValue *v = charMappingFind(name, bindings_);
    if (v == nullptr) return "unbound";
    if (v->tag != MAPPING_VALUE_EXPR_VAL) return "not a term";
    return Text(static_cast<const ExprVal *>(v->payload));
  }
  // The constructor is given the head's name but no id, so the id is filled in afterwards from the
  // fixture's Id.
  PatternExpr *PApp(const char *f, std::initializer_list<PatternExpr *> args) {
    PatternExpr *p = PatternExprApp(Str(f), nullptr, PList(args));
    p->app.id = Id(f);
    return p;
  }
  charMapping *bindings_ = nullptr;
};

// Term and pattern are factories, not values: each row builds its own pair inside the loop, and
// the loop frees both.
struct TermCase {
  const char *name;
  std::function<ExprVal *()> term;
  std::function<PatternExpr *()> pattern;
  int32_t want;
  const char *x;  // the binding of ?x wanted after a match ("unbound" when none)
};

TEST_F(MatchTest, TermsBindPatternExistsAndAtomVariables) {
  // The set of existential variables holds e alone, so an exists variable may bind to e but not to
  // a.
  intMapping *exist = Keys({Id("e")});
  // The wanted x also covers failed matches, since a failure keeps what was bound before it. With
  // f2(a, b) against f2(?x, ?x), ?x takes a, then b disagrees: the result is 0 and ?x is still a.
  // In ArityDiffers ?x takes a before the arguments run out. In OtherHeadFails the heads differ
  // before any argument is looked at, so ?x stays unbound.
  const TermCase cases[] = {
      {"ConstantSameValue", [] { return C(3); }, [] { return PatternExprConst(3); }, 1, "unbound"},
      {"ConstantOtherValue", [] { return C(4); }, [] { return PatternExprConst(3); }, 0,
       "unbound"},
      {"VariableUsedTwiceEqual", [&] { return App("f2", {V("a"), V("a")}); },
       [&] { return PApp("f2", {PV("x"), PV("x")}); }, 1, "a"},
      {"VariableUsedTwiceDiffer", [&] { return App("f2", {V("a"), V("b")}); },
       [&] { return PApp("f2", {PV("x"), PV("x")}); }, 0, "a"},
      {"OtherHeadFails", [&] { return App("g2", {V("a"), V("a")}); },
       [&] { return PApp("f2", {PV("x"), PV("x")}); }, 0, "unbound"},
      {"ArityDiffers", [&] { return App("f2", {V("a")}); },
       [&] { return PApp("f2", {PV("x"), PV("y")}); }, 0, "a"},
      {"ExistsVarTargetExistential", [&] { return V("e"); },
       [] { return PatternExprExistsVar(Str("x")); }, 1, "e"},
      {"ExistsVarSourceVariable", [&] { return V("a"); },
       [] { return PatternExprExistsVar(Str("x")); }, 0, "unbound"},
      {"ExistsVarConstant", [] { return C(1); }, [] { return PatternExprExistsVar(Str("x")); },
       0, "unbound"},
      {"AtomVarVariable", [&] { return V("a"); }, [] { return PatternExprAtomVar(Str("x")); }, 1,
       "a"},
      {"AtomVarApplication", [&] { return App("f", {V("a")}); },
       [] { return PatternExprAtomVar(Str("x")); }, 0, "unbound"},
      {"AtomVarConstant", [] { return C(2); }, [] { return PatternExprAtomVar(Str("x")); }, 0,
       "unbound"},
      {"BinopSameOperator", [&] { return Add(V("a"), C(1)); },
       [] { return PatternExprBinop(EXPR_BINOP_ADD, PV("x"), PatternExprConst(1)); }, 1, "a"},
      {"BinopOtherOperator", [&] { return ExprValNewBinop(EXPR_BINOP_SUB, V("a"), C(1)); },
       [] { return PatternExprBinop(EXPR_BINOP_ADD, PV("x"), PatternExprConst(1)); }, 0,
       "unbound"},
      {"FunctionVariableBindsHead", [&] { return App("g", {V("a")}); },
       [] { return PatternExprVarApp(Str("f"), PList({PV("x")})); }, 1, "a"},
      {"FunctionVariableNeedsApplication", [] { return C(1); },
       [] { return PatternExprVarApp(Str("f"), PList({PV("x")})); }, 0, "unbound"},
      {"StringSameText", [] { return ExprValNewStringLit("hi"); },
       [] { return PatternExprString(Str("hi")); }, 1, "unbound"},
      {"StringOtherText", [] { return ExprValNewStringLit("ho"); },
       [] { return PatternExprString(Str("hi")); }, 0, "unbound"},
  };
  for (const TermCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts without bindings, or an ?x from the row before would decide this one.
    charMappingFree(bindings_);
    bindings_ = charMappingNew(1);
    ExprVal *term = c.term();
    PatternExpr *pattern = c.pattern();
    EXPECT_EQ(matchExprVal(term, pattern, bindings_, exist, &env), c.want);
    EXPECT_EQ(Bound("x"), c.x);
    // Bindings refer into the term: read them before it goes.
    charMappingFree(bindings_);
    // The next row and TearDown both free bindings_, so it must point to a live mapping again.
    bindings_ = charMappingNew(1);
    ExprValFree(term);
    finiPatternExpr(pattern);
  }
  intMappingFree(exist);
}

// The head variable takes the function symbol, not the whole application: for g(a, 2), ?f becomes
// g. The arguments are matched one by one, ?x against a and the constant 2 against 2.
TEST_F(MatchTest, FunctionVariableBindsHeadWithoutArguments) {
  ExprVal *term = App("g", {V("a"), C(2)});
  PatternExpr *pattern = PatternExprVarApp(Str("f"), PList({PV("x"), PatternExprConst(2)}));
  ASSERT_EQ(matchExprVal(term, pattern, bindings_, nullptr, &env), 1);
  EXPECT_EQ(Bound("f"), "g");
  EXPECT_EQ(Bound("x"), "a");
  ExprValFree(term);
  finiPatternExpr(pattern);
}

TEST_F(MatchTest, DataAtMatchesAddressStorageTypeAndValue) {
  struct Case {
    const char *name;
    std::function<Sep *()> atom;
    int32_t want;
  };
  // The second row changes only the storage type of the first, so that part alone causes the
  // failure. The undefined cell carries no value that ?x could take.
  const Case cases[] = {
      {"SameStorageType", [&] { return Cell(V("a"), C(5)); }, 1},
      {"OtherStorageType", [&] { return Cell64(V("a"), C(5)); }, 0},
      {"UndefinedCell", [&] { return SepNewUndefDataAt(V("a"), NimbratypeInt(0)); }, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    charMapping *b = charMappingNew(1);
    Sep *atom = c.atom();
    PatternSep *pattern = PatternSepDataAt(PV("p"), I32(), PV("x"));
    EXPECT_EQ(matchSeparation(atom, pattern, b, nullptr, nullptr, &env), c.want);
    if (c.want == 1) {
      // Bound reads bindings_, so this row's mapping is swapped in for the two reads and then
      // swapped back. Without the second swap the loop would free the fixture's mapping and leave
      // this one in its place.
      std::swap(b, bindings_);
      EXPECT_EQ(Bound("p"), "a");
      EXPECT_EQ(Bound("x"), "5");
      std::swap(b, bindings_);
    }
    charMappingFree(b);
    SepFree(atom);
    finiPatternSep(pattern);
  }
}

// A predicate variable binds to the predicate's name and its arguments are matched as usual: P(a)
// against ?Q(?x) gives P and a.
TEST_F(MatchTest, PredicateVariablesInPropositionsAndAtoms) {
  Prop *prop = Pred("P", {V("a")});
  PatternProp *pp = PatternPropVarPred(Str("Q"), PList({PV("x")}));
  ASSERT_EQ(matchProposition(prop, pp, bindings_, nullptr, &env), 1);
  EXPECT_EQ(Bound("Q"), "P");
  EXPECT_EQ(Bound("x"), "a");
  // The same predicate variable must then name the same predicate.
  Prop *other = Pred("R", {V("a")});
  // The argument a agrees with the bound ?x, so the refusal comes from ?Q, which is P and not R.
  EXPECT_EQ(matchProposition(other, pp, bindings_, nullptr, &env), 0);
  PropFree(prop);
  PropFree(other);
  finiPatternProp(pp);

  // The atoms get their own mapping, because ?Q is still P in bindings_ and would clash with S.
  charMapping *b = charMappingNew(1);
  Sep *atom = TPred("S", {}, {V("a"), C(1)});
  PatternSep *ps = PatternSepVarPred(Str("Q"), PList({PV("x"), PV("y")}));
  EXPECT_EQ(matchSeparation(atom, ps, b, nullptr, nullptr, &env), 1);
  // A cell is not a predicate application and has no predicate name for ?Q.
  Sep *cell = Cell(V("a"), C(1));
  EXPECT_EQ(matchSeparation(cell, ps, b, nullptr, nullptr, &env), 0);
  charMappingFree(b);
  SepFree(atom);
  SepFree(cell);
  finiPatternSep(ps);
}

// Both patterns have the same operands, so the operator alone decides: a <= 1 fails against ?x <
// 1, then matches ?x <= 1.
TEST_F(MatchTest, ComparisonsNeedTheSameOperator) {
  Prop *le = PropNewCompare(PROP_LE, V("a"), C(1));
  PatternProp *want_le = PatternPropCompare(PROP_LE, PV("x"), PatternExprConst(1));
  PatternProp *want_lt = PatternPropCompare(PROP_LT, PV("x"), PatternExprConst(1));
  EXPECT_EQ(matchProposition(le, want_lt, bindings_, nullptr, &env), 0);
  EXPECT_EQ(matchProposition(le, want_le, bindings_, nullptr, &env), 1);
  EXPECT_EQ(Bound("x"), "a");
  PropFree(le);
  finiPatternProp(want_le);
  finiPatternProp(want_lt);
}

// The length variable binds to a term, the integer constant, which is why Bound can print it. Once
// ?n is 4, a second array of length 4 agrees and one of length 5 fails.
TEST_F(MatchTest, ArrayLengthVariableBindsIntegerConstant) {
  PatternStoreCType *pattern = PatternStoreCTypeArrayVarLen(I32(), Str("n"));
  StoreCType *four = StoreCTypeArray(StoreCTypeInt32(0), 4);
  StoreCType *five = StoreCTypeArray(StoreCTypeInt32(0), 5);
  StoreCType *four64 = StoreCTypeArray(StoreCTypeInt64(0), 4);
  EXPECT_EQ(matchPatternStoreCType(four, pattern, bindings_, &env), 1);
  EXPECT_EQ(Bound("n"), "4");
  EXPECT_EQ(matchPatternStoreCType(four, pattern, bindings_, &env), 1);
  EXPECT_EQ(matchPatternStoreCType(five, pattern, bindings_, &env), 0);
  // This array also has length 4, and ?n is unbound in the fresh mapping, so only the element type
  // can make the match fail.
  charMapping *fresh = charMappingNew(1);
  EXPECT_EQ(matchPatternStoreCType(four64, pattern, fresh, &env), 0);
  charMappingFree(fresh);
  StoreCTypeFree(four);
  StoreCTypeFree(five);
  StoreCTypeFree(four64);
  finiPatternStoreCType(pattern);
}

// The flag 0 makes a variable that binds on first use: ?T takes the 32-bit type, accepts it again
// and then refuses the 64-bit one. The flag 1 makes a variable that must be bound already, so ?U
// fails instead of taking the type.
TEST_F(MatchTest, StorageTypeVariableBindsOnceAndMarkedVariableNeedsBinding) {
  PatternStoreCType *free_var = PatternStoreCTypeVar(Str("T"), 0);
  PatternStoreCType *marked = PatternStoreCTypeVar(Str("U"), 1);
  StoreCType *i32 = StoreCTypeInt32(0);
  StoreCType *i64 = StoreCTypeInt64(0);
  EXPECT_EQ(matchPatternStoreCType(i32, free_var, bindings_, &env), 1);
  EXPECT_EQ(matchPatternStoreCType(i32, free_var, bindings_, &env), 1);
  EXPECT_EQ(matchPatternStoreCType(i64, free_var, bindings_, &env), 0);
  EXPECT_EQ(matchPatternStoreCType(i32, marked, bindings_, &env), 0);
  StoreCTypeFree(i32);
  StoreCTypeFree(i64);
  finiPatternStoreCType(free_var);
  finiPatternStoreCType(marked);
}

TEST_F(MatchTest, FloatCellMatchesOnlyItsOwnPrecision) {
  struct Case {
    const char *name;
    std::function<Nimbratype *()> cell;
    std::function<ExprVal *()> value;
    int32_t want;
  };
  // The kind picks the precision: 0 for fp32, 1 for fp64, 2 for fp128. Other kinds would leave v
  // unset, so the rows must stay within these three.
  auto fp = [](int kind) {
    FloatValue v;
    if (kind == 0) FloatValueSetFp32(&v, 1.5f);
    if (kind == 1) FloatValueSetFp64(&v, 1.5);
    if (kind == 2) FloatValueSetFp128(&v, 1.5L);
    return ExprValNewFloatConst(&v);
  };
  // No declared types are passed in this test; the cell's own type decides which values fit. A
  // float cell takes an fp32 variable or constant but refuses an integer variable and an fp64
  // constant, even though that constant is also 1.5.
  const Case cases[] = {
      {"FloatHoldsFp32Variable", NimbratypeFloat, [&] { return Fp("v"); }, 1},
      {"FloatHoldsFp32Constant", NimbratypeFloat, [&] { return fp(0); }, 1},
      {"FloatRejectsZ", NimbratypeFloat, [&] { return V("a"); }, 0},
      {"FloatRejectsFp64", NimbratypeFloat, [&] { return fp(1); }, 0},
      {"DoubleHoldsFp64", NimbratypeDouble, [&] { return fp(1); }, 1},
      {"DoubleRejectsFp32", NimbratypeDouble, [&] { return Fp("v"); }, 0},
      {"LongDoubleHoldsFp128", NimbratypeLongDouble, [&] { return fp(2); }, 1},
      {"LongDoubleRejectsInteger", NimbratypeLongDouble, [] { return C(1); }, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    charMapping *b = charMappingNew(1);
    Sep *atom = SepNewDataAt(V("p"), c.cell(), c.value());
    // The pattern's storage type is a copy of the cell's own, so that part agrees in each row and
    // the value is left to decide. The copy lets atom and pattern be freed separately.
    PatternSep *pattern = PatternSepDataAt(
        PV("p"), PatternStoreCTypeOfStoreCType(StoreCTypeDeepCopy(atom->data_at.type)), PV("x"));
    EXPECT_EQ(matchSeparation(atom, pattern, b, nullptr, nullptr, &env), c.want);
    charMappingFree(b);
    SepFree(atom);
    finiPatternSep(pattern);
  }
}

// An application has the type of its result, so f(1) counts as Z. A function variable without
// arguments has an arrow type, which is no atom type, and gives -1.
TEST_F(MatchTest, AtypeIdOfTerms) {
  // The table's lambda refers to v, which therefore has to be set before the loop and outlive it.
  FloatValue v;
  FloatValueSetFp64(&v, 2.0);
  struct Case {
    const char *name;
    std::function<ExprVal *()> term;
    int32_t want;
  };
  const Case cases[] = {
      {"IntegerConstant", [] { return C(7); }, kAtypeIdZ},
      {"Fp64Constant", [&] { return ExprValNewFloatConst(&v); }, kAtypeIdFp64},
      {"Fp32Variable", [&] { return Fp("v"); }, kAtypeIdFp32},
      {"Application", [&] { return F("f", {C(1)}); }, kAtypeIdZ},
      {"ArrowVariable", [&] { Fn("g", 1); return ExprValNewVar(Fn("g", 1)); }, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExprVal *term = c.term();
    EXPECT_EQ(atypeIdOfExprVal(term, &env), c.want);
    ExprValFree(term);
  }
}

TEST_F(MatchTest, DeclaredAtomTypeOfCellValue) {
  struct Case {
    const char *name;
    const char *declared;
    std::function<ExprVal *()> value;
    int32_t want;
  };
  // The cell is the same 32-bit one in each row, so the declared type and the value's type decide.
  // Fp32HoldsFp32 matches even in this integer cell, because ?x is declared fp32 and the value is
  // one.
  const Case cases[] = {
      {"ZHoldsInteger", "Z", [] { return C(5); }, 1},
      {"ZRejectsFp32", "Z", [&] { return Fp("v"); }, 0},
      {"Fp32RejectsInteger", "fp32", [] { return C(5); }, 0},
      {"Fp32HoldsFp32", "fp32", [&] { return Fp("v"); }, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    charMapping *types = charMappingNew(1);
    // The key is the pattern variable's name and must be the x used in the pattern below, or the
    // declaration would not apply to it.
    charMappingInsert("x", mappingValueOfPatternPolyType(PatternPolyTypeConst(Str(c.declared)), 1),
                      types);
    charMapping *b = charMappingNew(1);
    Sep *atom = Cell(V("p"), c.value());
    PatternSep *pattern = PatternSepDataAt(PV("p"), I32(), PV("x"));
    EXPECT_EQ(matchSeparation(atom, pattern, b, nullptr, types, &env), c.want);
    charMappingFree(b);
    charMappingFree(types);
    SepFree(atom);
    finiPatternSep(pattern);
  }
}

// data_at(?p, T, ?x) with ?x : front_end_type_value(?T): the cell's type binds
// ?T first, then the value's logic type must be the family's member.
TEST_F(MatchTest, IndexedFamilyTypeOfCellValue) {
  struct Case {
    const char *name;
    std::function<Nimbratype *()> cell;
    std::function<ExprVal *()> value;
    bool boundStorage;  // the storage pattern is ?T itself, else a fixed int
    int32_t want;
    bool deferred;  // a type pair waits on the bindings afterwards
  };
  // With an int cell ?T becomes int, whose family member is Z: the constant 5 fits and an fp32
  // variable does not. With a float cell the member is fp32, and the same two kinds of value swap
  // roles.
  const Case cases[] = {
      {"IntCellHoldsZ", [] { return NimbratypeInt(0); }, [] { return C(5); }, true, 1, false},
      {"IntCellRejectsFp32", [] { return NimbratypeInt(0); }, [&] { return Fp("v"); }, true, 0,
       false},
      {"FloatCellHoldsFp32", NimbratypeFloat, [&] { return Fp("v"); }, true, 1, false},
      {"FloatCellRejectsZ", NimbratypeFloat, [&] { return V("a"); }, true, 0, false},
      // ?T bound nowhere in the atom: the check waits for the rule's end.
      {"UnboundFamilyDeferred", [] { return NimbratypeInt(0); }, [] { return C(5); }, false, 1,
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    charMapping *types = charMappingNew(1);
    charMappingInsert("x",
                      mappingValueOfPatternPolyType(
                          PatternPolyTypeIndexed(Str("front_end_type_value"),
                                                 PatternStoreCTypeVar(Str("T"), 0)),
                          1),
                      types);
    charMapping *b = charMappingNew(1);
    Sep *atom = SepNewDataAt(V("p"), c.cell(), c.value());
    // With the fixed storage pattern nothing in the atom mentions ?T, so ?T is still unbound when
    // the value's type is checked.
    PatternStoreCType *storage =
        c.boundStorage ? PatternStoreCTypeVar(Str("T"), 0) : I32();
    PatternSep *pattern = PatternSepDataAt(PV("p"), storage, PV("x"));
    EXPECT_EQ(matchSeparation(atom, pattern, b, nullptr, types, &env), c.want);
    // A deferred row returns 1 only provisionally, and the waiting pair marks the check as open.
    // Rows decided on the spot, matched or refused, leave no pair.
    EXPECT_EQ(b->type_pairs != nullptr, c.deferred);
    charMappingFree(b);
    charMappingFree(types);
    SepFree(atom);
    finiPatternSep(pattern);
  }
}

// Matches the type Z against one family pattern under four states of ?T: unbound, int, float and
// bound to something that is no storage type. Each bound state has its own mapping, so the pair
// left by the unbound one cannot show up in the others.
TEST_F(MatchTest, IndexedFamilyDeferredUntilStorageTypeBound) {
  PatternPolyType *family = PatternPolyTypeIndexed(Str("front_end_type_value"),
                                                   PatternStoreCTypeVar(Str("T"), 0));
  PolyType *z = TZ();
  // Unbound: the pair waits on the bindings.
  EXPECT_EQ(matchPolyType(z, family, bindings_, nullptr, &env), 1);
  ASSERT_NE(bindings_->type_pairs, nullptr);
  EXPECT_EQ(bindings_->type_pairs->next, nullptr);
  // Copies of the bindings carry the deferred pair whole.
  charMapping *copy = charMappingDeepCopy(bindings_);
  ASSERT_NE(copy->type_pairs, nullptr);
  ASSERT_NE(copy->type_pairs->pattern, nullptr);
  // The patterns are compared by content, since a deep copy need not share the pointer.
  EXPECT_TRUE(PatternPolyTypeEqual(copy->type_pairs->pattern, family));
  charMappingFree(copy);
  // Bound to int: Z matches; bound to float: Z does not.
  charMapping *as_int = charMappingNew(1);
  charMappingInsert("T", mappingValueOfStoreCType(StoreCTypeInt32(0), 1), as_int);
  EXPECT_EQ(matchPolyType(z, family, as_int, nullptr, &env), 1);
  // With ?T known the check is settled at once, so nothing is left waiting.
  EXPECT_EQ(as_int->type_pairs, nullptr);
  charMapping *as_float = charMappingNew(1);
  charMappingInsert("T", mappingValueOfStoreCType(StoreCTypeFloat(), 1), as_float);
  EXPECT_EQ(matchPolyType(z, family, as_float, nullptr, &env), 0);
  // Here T names a term, which cannot index the family. The match fails at once and does not wait
  // as it does for an unbound ?T.
  charMapping *as_term = charMappingNew(1);
  charMappingInsert("T", mappingValueOfExprVal(C(1), 1), as_term);
  EXPECT_EQ(matchPolyType(z, family, as_term, nullptr, &env), 0);
  charMappingFree(as_int);
  charMappingFree(as_float);
  charMappingFree(as_term);
  PolyTypeFree(z);
  finiPatternPolyType(family);
}

// The order matters because the bindings are shared: list{Z} binds ?A to Z, and list{nat} then
// fails only because nat disagrees with it. A bare Z fails earlier, as it is no list.
TEST_F(MatchTest, LogicTypesByNameAndVariable) {
  PatternPolyType *list_of_a = PatternPolyTypeApp(
      Str("list"), PatternPolyTypeListCons(PatternPolyTypeVar(Str("A")), nullptr));
  PatternPolyType *z = PatternPolyTypeConst(Str("Z"));
  PolyType *list_z = TListOf(TZ());
  PolyType *list_nat = TListOf(TNat());
  PolyType *tz = TZ();
  EXPECT_EQ(matchPolyType(list_z, list_of_a, bindings_, nullptr, &env), 1);
  EXPECT_EQ(matchPolyType(list_nat, list_of_a, bindings_, nullptr, &env), 0);
  EXPECT_EQ(matchPolyType(tz, list_of_a, bindings_, nullptr, &env), 0);
  // The constant pattern contains no variable, so the ?A bound above has no effect on these two
  // checks.
  EXPECT_EQ(matchPolyType(tz, z, bindings_, nullptr, &env), 1);
  EXPECT_EQ(matchPolyType(list_z, z, bindings_, nullptr, &env), 0);
  PolyTypeFree(list_z);
  PolyTypeFree(list_nat);
  PolyTypeFree(tz);
  finiPatternPolyType(list_of_a);
  finiPatternPolyType(z);
}

}  // namespace
