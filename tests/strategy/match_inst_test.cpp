// Instantiation of rule patterns from bindings: results and every fatal path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "assertions/mapping.h"
#include "assertions/poly_type.h"
#include "semantics/nimbratype.h"
#include "strategy/match.h"
#include "strategy/pattern.h"
#include "tests/common/child_run.h"
#include "tests/strategy/unify_fixture.h"

namespace {

// Gives each pattern its own heap copy of a name, because the constructors are given a writable
// char * and a string literal is not one.
char *Str(const char *text) { return strdup(text); }
PatternExpr *PV(const char *name) { return PatternExprPatternVar(Str(name)); }
// Conses from the last item to the first, since each cons puts its item in front: {a, b} becomes
// cons(b, null), then cons(a, [b]), which keeps the written order. No items give nullptr.
PatternExprList *PList(std::initializer_list<PatternExpr *> items) {
  PatternExprList *list = nullptr;
  for (auto it = std::rbegin(items); it != std::rend(items); ++it) {
    list = PatternExprListCons(*it, list);
  }
  return list;
}
// Wraps a fully known storage type as a pattern, for cases where the type itself holds no
// variable.
PatternStoreCType *Concrete(StoreCType *type) { return PatternStoreCTypeOfStoreCType(type); }

// Gives each test a fresh binding map to instantiate patterns against, next to the environment env
// and the term builders taken from UnifyFixture. A test binds names first and instantiates
// afterwards, because the lookups read the map as it stands at that moment.
class MatchInstTest : public UnifyFixture {
 protected:
  void SetUp() override {
    UnifyFixture::SetUp();
    b_ = charMappingNew(1);
  }
  // Undoes SetUp in reverse order: the map goes while the base fixture is still up.
  void TearDown() override {
    charMappingFree(b_);
    UnifyFixture::TearDown();
  }
  // Binds a name to a term for the rest of the test. The tests do not free a term after passing it
  // here; they free only the patterns they build and the results they get back.
  void BindTerm(const char *name, ExprVal *term) {
    charMappingInsert(name, mappingValueOfExprVal(term, 1), b_);
  }
  charMapping *b_ = nullptr;
};

TEST_F(MatchInstTest, TermsFromBindings) {
  BindTerm("x", V("a"));
  BindTerm("f", App("g", {V("c")}));
  BindTerm("n", C(3));
  struct Case {
    const char *name;
    // A function instead of a ready pattern, so that each case builds its pattern just before use
    // and the loop can release it straight after.
    std::function<PatternExpr *()> pattern;
    const char *want;
  };
  const Case cases[] = {
      {"BoundVariableCopied", [] { return PV("x"); }, "a"},
      {"Operators",
       [] { return PatternExprBinop(EXPR_BINOP_ADD, PV("x"), PatternExprConst(1)); }, "(a + 1)"},
      // A function variable applies only its head to the new arguments.
      {"FunctionVariableHeadOnly",
       [] { return PatternExprVarApp(Str("f"), PList({PatternExprConst(2)})); }, "g(2)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PatternExpr *pattern = c.pattern();
    ExprVal *term = instPatternExpr(pattern, b_, &env);
    EXPECT_EQ(Text(term), c.want);
    // The result and the pattern are released separately, so a result must not share nodes with
    // the pattern it came from.
    ExprValFree(term);
    finiPatternExpr(pattern);
  }
}

// Unlike a function variable in an expression, a predicate variable keeps the arguments it was
// bound with and puts the new ones after them: P bound to R(a) and applied to 7 gives R(a, 7). One
// binding serves both the Prop and the Sep form.
TEST_F(MatchInstTest, PredicateVariableKeepsBoundArguments) {
  BindTerm("P", App("R", {V("a")}));
  PatternProp *prop = PatternPropVarPred(Str("P"), PList({PatternExprConst(7)}));
  Prop *made = instPatternProp(prop, b_, &env);
  EXPECT_EQ(Text(made), "R(a, 7)");
  PropFree(made);
  finiPatternProp(prop);
  PatternSep *sep = PatternSepVarPred(Str("P"), PList({PatternExprConst(8)}));
  Sep *atom = instPatternSep(sep, b_, &env);
  // The Sep text has a space between the predicate name and its arguments, which the Prop text
  // above does not have.
  EXPECT_EQ(Text(atom), "R (a, 8)");
  SepFree(atom);
  finiPatternSep(sep);
}

TEST_F(MatchInstTest, ArrayLengthFromBinding) {
  BindTerm("n", C(4));
  PatternStoreCType *pattern =
      PatternStoreCTypeArrayVarLen(Concrete(StoreCTypeInt32(0)), Str("n"));
  StoreCType *type = instPatternStoreCType(pattern, b_, &env);
  // Stops the test on another kind, since the array fields read below have a meaning only for an
  // array type.
  ASSERT_EQ(type->kind, SCT_ARRAY);
  EXPECT_EQ(type->array.length, 4);
  EXPECT_EQ(type->array.element->kind, SCT_I32);
  StoreCTypeFree(type);
  finiPatternStoreCType(pattern);
}

// An index over a known list folds to its element; over an unknown list it
// stays an index.
TEST_F(MatchInstTest, IndexSimplifiedWhenItFolds) {
  // Here l stands for the plain variable a, whose elements are unknown, so the second pattern has
  // nothing to fold to.
  BindTerm("l", V("a"));
  // Index 1 of "ab" is the character b, code 98, which is the number looked for in the folded
  // element's text.
  PatternExpr *folds = PatternExprIndex(PatternExprString(Str("ab")), PatternExprConst(1));
  ExprVal *element = instPatternExpr(folds, b_, &env);
  EXPECT_NE(element->tag, EXPR_VAL_INDEX);
  EXPECT_NE(Text(element).find("98"), std::string::npos) << Text(element);
  ExprValFree(element);
  finiPatternExpr(folds);
  PatternExpr *stays = PatternExprIndex(PV("l"), PatternExprConst(1));
  ExprVal *index = instPatternExpr(stays, b_, &env);
  EXPECT_EQ(index->tag, EXPR_VAL_INDEX);
  ExprValFree(index);
  finiPatternExpr(stays);
}

TEST_F(MatchInstTest, PointerOffsetKeepsBaseIndexAndElementType) {
  BindTerm("p", V("a"));
  // Stands for p + 2 over 32-bit integers. The index must come out as 2, the element count, not as
  // 8, the byte distance.
  PatternExpr *pattern =
      PatternExprPointerOffset(PV("p"), PatternExprConst(2), Concrete(StoreCTypeInt32(0)));
  ExprVal *term = instPatternExpr(pattern, b_, &env);
  ASSERT_EQ(term->tag, EXPR_VAL_PTR_OFFSET);
  EXPECT_EQ(Text(term->ptr_offset.base), "a");
  EXPECT_EQ(Text(term->ptr_offset.index), "2");
  ExprValFree(term);
  finiPatternExpr(pattern);
}

TEST_F(MatchInstTest, FloatCellAcceptsItsPrecision) {
  // The value has type fp32, which a float cell accepts; the fatal cases below show the same kind
  // of value refused by a double cell.
  BindTerm("v", Fp("w"));
  PatternSep *pattern = PatternSepDataAt(PatternExprConst(0), Concrete(StoreCTypeFloat()), PV("v"));
  Sep *atom = instPatternSep(pattern, b_, &env);
  EXPECT_EQ(atom->data_at.type->kind, SCT_FLOAT);
  SepFree(atom);
  finiPatternSep(pattern);
}

// A type constant, written or reduced from an indexed family, is
// instantiated as the front end gives a type argument, so that terms the
// rules add equal the terms of specifications (app{Z}(l1, l2) against a
// written app(l1, l2)).
TEST_F(MatchInstTest, TypeConstantsInTheFrontEndForm) {
  LogicVar *zVar = EnvLookupLogicVar("INT_MIN", &env);  // INT_MIN : Z
  ASSERT_NE(zVar, nullptr);
  ASSERT_NE(zVar->signature, nullptr);
  // The expected type is converted from a signature already in the environment instead of being
  // built by hand, so the comparison follows the form the environment really holds.
  PolyType *written = PolyTypeFromCoreType(zVar->signature->body);
  // The indexed pattern below needs t: with a 32-bit integer bound to it, the family must reduce
  // to the same type as the constant Z.
  charMappingInsert("t", mappingValueOfStoreCType(StoreCTypeInt32(0), 1), b_);
  PatternPolyType *patterns[] = {
      PatternPolyTypeConst(Str("Z")),
      PatternPolyTypeIndexed(Str("front_end_type_value"), PatternStoreCTypeVar(Str("t"), 0)),
  };
  for (PatternPolyType *pattern : patterns) {
    PolyType *type = instPatternPolyType(pattern, b_, &env);
    EXPECT_TRUE(PolyTypeEqual(type, written));
    PolyTypeFree(type);
    finiPatternPolyType(pattern);
  }
  PolyTypeFree(written);
}

// A type without arguments comes out in the front end's form, an application
// to an empty list, so that it equals a type written in a specification; a
// bare reference does not.
TEST_F(MatchInstTest, TypesWithoutArgumentsEqualWrittenOnes) {
  struct Case {
    const char *name;
    std::function<PatternPolyType *()> pattern;
    int32_t id;  // of the written type
  };
  // The constant Z and the indexed 32-bit integer must both give id 1, while the indexed double
  // must give 11, so the result depends on the storage type passed to the family.
  const Case cases[] = {
      {"Constant", [] { return PatternPolyTypeConst(Str("Z")); }, 1},
      {"IndexedInt",
       [] { return PatternPolyTypeIndexed(Str("front_end_type_value"), Concrete(StoreCTypeInt32(0))); },
       1},
      {"IndexedDouble",
       [] { return PatternPolyTypeIndexed(Str("front_end_type_value"), Concrete(StoreCTypeDouble())); },
       11},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PatternPolyType *pattern = c.pattern();
    PolyType *type = instPatternPolyType(pattern, b_, &env);
    PolyType *written = PolyTypeApp(static_cast<uint32_t>(c.id), PolyTypeListNew());
    // Carries the same id as the written type but no argument list. The inequality below shows
    // that equal ids are not enough: the two forms have to match as well.
    PolyType *bare = PolyTypeNewRef(static_cast<uint32_t>(c.id));
    EXPECT_TRUE(PolyTypeEqual(type, written));
    EXPECT_FALSE(PolyTypeEqual(type, bare));
    PolyTypeFree(bare);
    PolyTypeFree(written);
    PolyTypeFree(type);
    finiPatternPolyType(pattern);
  }
}

// Each body must end the process with status 1 and one exact message, so it runs in a child and
// the test itself goes on.
TEST_F(MatchInstTest, FatalMessages) {
  // These bindings are shared by the cases: z is an integer constant, big is a constant too large
  // for a length, k is a variable without a number, and t is a storage type, not a term.
  BindTerm("z", C(1));
  BindTerm("big", C(uint64_t{1} << 40));
  BindTerm("k", V("a"));
  charMappingInsert("t", mappingValueOfStoreCType(StoreCTypeInt32(0), 1), b_);
  struct Case {
    const char *name;
    std::function<void()> body;
    // Holds only the middle of the expected output; the loop adds the "fatal error: " prefix and
    // the closing newline.
    const char *message;
  };
  const Case cases[] = {
      {"UnboundPatternVariable",
       [&] { instPatternExpr(PV("nope"), b_, &env); },
       "Pattern variable nope is not assigned an expression context in instPatternExpr()"},
      {"UnknownGlobal",
       [&] { instPatternExpr(PatternExprName(Str("gv")), b_, &env); },
       "Can't find global variable gv in environment"},
      {"FunctionVariableUnbound",
       [&] { instPatternExpr(PatternExprVarApp(Str("h"), nullptr), b_, &env); },
       "Function pattern variable h is not assigned a context variable"},
      {"FunctionVariableOnConstant",
       [&] { instPatternExpr(PatternExprVarApp(Str("z"), nullptr), b_, &env); },
       "Function pattern variable z is not assigned to a function application"},
      {"ArrayLengthNotConstant",
       [&] {
         // The name k is bound, but to the variable a, so there is no number to take as the
         // length.
         instPatternStoreCType(PatternStoreCTypeArrayVarLen(Concrete(StoreCTypeInt32(0)), Str("k")),
                               b_, &env);
       },
       "Array length variable k is not assigned a constant integer"},
      {"ArrayLengthTooLarge",
       [&] {
         // The value 1 << 40 is 1099511627776, a constant but beyond a 32-bit int. It is refused
         // with the same message as a value that is not constant.
         instPatternStoreCType(
             PatternStoreCTypeArrayVarLen(Concrete(StoreCTypeInt32(0)), Str("big")), b_, &env);
       },
       "Array length variable big is not assigned a constant integer"},
      {"StorageVariableUnbound",
       [&] { instPatternStoreCType(PatternStoreCTypeVar(Str("u"), 0), b_, &env); },
       "StoreCType variable u is not assigned"},
      {"StorageVariableBoundToTerm",
       [&] { instPatternStoreCType(PatternStoreCTypeVar(Str("z"), 0), b_, &env); },
       "StoreCType variable z is not assigned"},
      {"MissingStorageType", [&] { instPatternStoreCType(nullptr, b_, &env); },
       "Missing StoreCType pattern"},
      {"AnonymousRecord",
       [&] { instPatternStoreCType(Concrete(StoreCTypeStructByName(Str("anonymous"))), b_, &env); },
       "Cannot instantiate anonymous record without a field name"},
      {"UnknownEnum",
       [&] { instPatternStoreCType(Concrete(StoreCTypeEnumByName(Str("color"))), b_, &env); },
       "Can't find enum color"},
      {"TypeVariableUnbound",
       [&] { instPatternPolyType(PatternPolyTypeVar(Str("A")), b_, &env); },
       "Pattern variable A is not assigned a type context in instPatternPolyType()"},
      {"ValueTypeNotDeclared",
       [&] { instPatternPolyType(PatternPolyTypeConst(Str("nosuch")), b_, &env); },
       "Value type nosuch is not declared"},
      {"IndexedOtherFamily",
       [&] {
         // With t bound to a valid storage type, only the family name can cause the failure.
         PatternPolyType *t = PatternPolyTypeIndexed(Str("other_family"),
                                                     PatternStoreCTypeVar(Str("t"), 0));
         instPatternPolyType(t, b_, &env);
       },
       "Cannot reduce indexed type other_family"},
      {"PropVariableUnbound",
       [&] { instPatternProp(PatternPropVarPred(Str("Q"), nullptr), b_, &env); },
       "Prop function pattern variable Q is not assigned a context"},
      {"PropVariableOnConstant",
       [&] { instPatternProp(PatternPropVarPred(Str("z"), nullptr), b_, &env); },
       "Prop function pattern variable z is not assigned to a function application"},
      {"SepVariableUnbound",
       [&] { instPatternSep(PatternSepVarPred(Str("Q"), nullptr), b_, &env); },
       "Sep function pattern variable Q is not assigned a context"},
      {"SepVariableOnConstant",
       [&] { instPatternSep(PatternSepVarPred(Str("z"), nullptr), b_, &env); },
       "Sep function pattern variable z is not assigned to a function application"},
      {"FloatCellWithZ",
       [&] {
         instPatternSep(PatternSepDataAt(PatternExprConst(0), Concrete(StoreCTypeFloat()), PV("z")),
                        b_, &env);
       },
       "A float strategy store must contain fp32, but the value has type Z."},
      {"DoubleCellWithFp32",
       [&] {
         // Binding w inside the body keeps it out of the setup shared by the other cases.
         BindTerm("w", Fp("w"));
         instPatternSep(
             PatternSepDataAt(PatternExprConst(0), Concrete(StoreCTypeDouble()), PV("w")), b_,
             &env);
       },
       "A double strategy store must contain fp64, but the value has type fp32."},
      {"NonScalarCell",
       [&] {
         // The cell type is an array of two integers. Since z is a plain integer constant, the
         // refusal comes from the cell type, not from the value.
         instPatternSep(PatternSepDataAt(PatternExprConst(0),
                                         PatternStoreCTypeArray(Concrete(StoreCTypeInt32(0)), 2),
                                         PV("z")),
                        b_, &env);
       },
       "Non-scalar StoreCType requires a record or array storage predicate"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The bodies drop their patterns and results without freeing them, as the child process ends
    // with the fatal error.
    ChildResult r = RunPlainInChild(c.body);
    EXPECT_EQ(r.exitCode, 1);
    // Compares the whole error output, so an extra warning or a second message would also fail the
    // case.
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.message + "\n");
  }
}

}  // namespace
