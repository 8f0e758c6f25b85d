// The check of a rule's bindings against its declared variable types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "assertions/mapping.h"
#include "assertions/poly_type.h"
#include "assertions/type_infer.h"
#include "tests/common/child_run.h"
#include "strategy/match.h"
#include "strategy/pattern.h"
#include "tests/strategy/unify_fixture.h"

namespace {

// Makes a fresh heap copy on each call, so no two patterns in a table share a name buffer.
char *Str(const char *text) { return strdup(text); }
PatternPolyType *ListOf(PatternPolyType *element) {
  return PatternPolyTypeApp(Str("list"), PatternPolyTypeListCons(element, nullptr));
}

class MatchTypesTest : public UnifyFixture {
 protected:
  // A logic variable of type list Z.
  ExprVal *ZList(const std::string &name) {
    // The variable's type is set explicitly to list Z here, and the expression is then built from
    // the id alone. The check therefore has to go through env to learn the type, so the variable
    // must be typed before the check runs.
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name.c_str(), &env);
    LogicVarTypeSetMono(var, CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), CZ()));
    return ExprValNewVar(var->id);
  }
  // Declared types and bindings live in two maps joined by name: this fills the types side and
  // BindTerm the bindings side. A case that should compare the two has to use the same name in
  // both calls.
  static void Declare(charMapping *types, const char *name, PatternPolyType *type) {
    charMappingInsert(name, mappingValueOfPatternPolyType(type, 1), types);
  }
  static void BindTerm(charMapping *b, const char *name, ExprVal *term) {
    charMappingInsert(name, mappingValueOfExprVal(term, 1), b);
  }
};

// Each case fills a pair of empty maps, runs checkRuleVarTypes once and compares the result: 1
// when the bound terms fit the declarations, 0 when one does not fit or cannot be decided. No case
// here expects a fatal error, so a missing or wrong-kind binding has to come back as 0.
TEST_F(MatchTypesTest, DeclaredTypesAgainstBoundTerms) {
  struct Case {
    const char *name;
    std::function<void(charMapping *types, charMapping *b)> setup;
    int32_t want;
    const char *typeVar;  // a type variable whose binding is shown, or null
    const char *typeWant;
  };
  const Case cases[] = {
      {"ZHoldsZ",
       [&](charMapping *t, charMapping *b) {
         Declare(t, "x", PatternPolyTypeConst(Str("Z")));
         BindTerm(b, "x", C(3));
       },
       1, nullptr, nullptr},
      {"ListZRejectsZ",
       [&](charMapping *t, charMapping *b) {
         Declare(t, "l", ListOf(PatternPolyTypeConst(Str("Z"))));
         BindTerm(b, "l", V("a"));
       },
       0, nullptr, nullptr},
      {"ZRejectsList",
       [&](charMapping *t, charMapping *b) {
         Declare(t, "x", PatternPolyTypeConst(Str("Z")));
         BindTerm(b, "x", ZList("zs"));
       },
       0, nullptr, nullptr},
      {"TypeVariableBoundByCheck",
       [&](charMapping *t, charMapping *b) {
         // A has no binding when the check starts. Matching list A against the variable's type
         // list Z has to succeed and also leave A bound to Z in b, which the lookup after the
         // check reads back.
         Declare(t, "l", ListOf(PatternPolyTypeVar(Str("A"))));
         BindTerm(b, "l", ZList("zs"));
       },
       1, "A", "Z"},
      {"TypeVariableNeverBound",
       [&](charMapping *t, charMapping *) { Declare(t, "l", ListOf(PatternPolyTypeVar(Str("A")))); },
       0, nullptr, nullptr},
      {"BindingNotATerm",
       [&](charMapping *t, charMapping *b) {
         Declare(t, "x", PatternPolyTypeConst(Str("Z")));
         // The name x is present in b, but with a storage type as its value. Finding the name is
         // not enough: the check must also look at the kind of value and answer 0.
         charMappingInsert("x", mappingValueOfStoreCType(StoreCTypeInt32(0), 1), b);
       },
       0, nullptr, nullptr},
      {"IndexedFamilyOverBoundStorageType",
       [&](charMapping *t, charMapping *b) {
         // The declared type depends on T, which is looked up among the bindings, not among the
         // declarations. With T bound to a 32-bit int the family reduces to Z, so the integer term
         // 1 is accepted.
         Declare(t, "v", PatternPolyTypeIndexed(Str("front_end_type_value"),
                                                 PatternStoreCTypeVar(Str("T"), 0)));
         charMappingInsert("T", mappingValueOfStoreCType(StoreCTypeInt32(0), 1), b);
         BindTerm(b, "v", C(1));
       },
       1, nullptr, nullptr},
      {"IndexedFamilyFloatRejectsZ",
       [&](charMapping *t, charMapping *b) {
         Declare(t, "v", PatternPolyTypeIndexed(Str("front_end_type_value"),
                                                 PatternStoreCTypeVar(Str("T"), 0)));
         // The same declaration and term as in the case before, with only T changed. Over float
         // the family reduces to fp32 instead of Z, so the integer 1 must be refused.
         charMappingInsert("T", mappingValueOfStoreCType(StoreCTypeFloat(), 1), b);
         BindTerm(b, "v", C(1));
       },
       0, nullptr, nullptr},
      {"IndexedFamilyStorageNeverBound",
       [&](charMapping *t, charMapping *b) {
         Declare(t, "v", PatternPolyTypeIndexed(Str("front_end_type_value"),
                                                 PatternStoreCTypeVar(Str("T"), 0)));
         // The term is bound but T is not, so the family cannot be reduced to a type to compare
         // with. An undecided declaration counts as a failure, not as a match.
         BindTerm(b, "v", C(1));
       },
       0, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    charMapping *types = charMappingNew(1);
    charMapping *b = charMappingNew(1);
    c.setup(types, b);
    EXPECT_EQ(checkRuleVarTypes(b, types, &env), c.want);
    if (c.typeVar != nullptr) {
      const MappingValue *v = charMappingFind(c.typeVar, b);
      ASSERT_NE(v, nullptr);
      // The tag has to be checked before the payload is cast, since the cast to PolyType is valid
      // only for this kind of value. A fatal assertion is used so that a wrong tag ends the test
      // before the cast.
      ASSERT_EQ(v->tag, MAPPING_VALUE_POLY_TYPE);
      EXPECT_EQ(Text(static_cast<const PolyType *>(v->payload)), c.typeWant);
    }
    charMappingFree(b);
    charMappingFree(types);
  }
}

// A pair deferred during matching is checked once its storage type is bound.
TEST_F(MatchTypesTest, DeferredPairs) {
  struct Case {
    const char *name;
    // An empty std::function converts to false, so the NeverBound row skips the insertion of T
    // below and leaves the pair undecided.
    std::function<StoreCType *()> store;  // null: never bound
    int32_t want;
  };
  const Case cases[] = {
      {"IntAgreesWithZ", [] { return StoreCTypeInt32(0); }, 1},
      {"DoubleDisagreesWithZ", [] { return StoreCTypeDouble(); }, 0},
      {"NeverBound", nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    charMapping *b = charMappingNew(1);
    PatternPolyType *family = PatternPolyTypeIndexed(Str("front_end_type_value"),
                                                     PatternStoreCTypeVar(Str("T"), 0));
    PolyType *z = TZ();
    // T is unbound at this point, so the match cannot compare Z with the family yet. It returns 1
    // provisionally and records the pair in b->type_pairs; a caller that stopped here would accept
    // a wrong type, as the double row shows when the later check gives 0.
    ASSERT_EQ(matchPolyType(z, family, b, nullptr, &env), 1);
    ASSERT_NE(b->type_pairs, nullptr);
    if (c.store) charMappingInsert("T", mappingValueOfStoreCType(c.store(), 1), b);
    EXPECT_EQ(checkRuleVarTypes(b, nullptr, &env), c.want);  // pairs are checked without types
    // An empty map declares nothing, so the answer must again come from the recorded pair. Running
    // the check a second time on the same b also requires the first run to have left the pair and
    // the binding of T usable.
    charMapping *types = charMappingNew(1);
    EXPECT_EQ(checkRuleVarTypes(b, types, &env), c.want);
    charMappingFree(types);
    charMappingFree(b);
    // The test still owns z and family after the match, and keeps both until the second check is
    // over.
    PolyTypeFree(z);
    finiPatternPolyType(family);
  }
}

}  // namespace

namespace {

class AtypeFromPatternTest : public MatchTypesTest {
 protected:
  // AtypeText's mangled form: one word per constructor, arrows as _Imply.
  std::string Shown(Atype *type) {
    // Takes over the type it is given: the text is copied into a string, then both the text and
    // the type are released. Callers pass a freshly built type and must not use it afterwards.
    char *text = AtypeText(type);
    std::string s = text;
    free(text);
    AtypeRelease(type);
    return s;
  }
};

TEST_F(AtypeFromPatternTest, PatternTypesUnderBindings) {
  charMapping *b = charMappingNew(1);
  // A stands for list Z, so a pattern list A must come out nested: the prefix _List_ followed by
  // _List_Z gives _List__List_Z. The double underscore is a separator next to the leading
  // underscore of the inner name.
  charMappingInsert("A", mappingValueOfPolyType(TListOf(TZ()), 1), b);
  charMappingInsert("T", mappingValueOfStoreCType(StoreCTypeInt32(0), 1), b);
  // T and F give the same family two different arguments, so the rows show that the result follows
  // the binding: Z for int and fp32 for float.
  charMappingInsert("F", mappingValueOfStoreCType(StoreCTypeFloat(), 1), b);
  struct Case {
    const char *name;
    std::function<PatternPolyType *()> pattern;
    const char *want;
  };
  const Case cases[] = {
      {"Constant", [] { return PatternPolyTypeConst(Str("Z")); }, "Z"},
      {"BoundVariable", [] { return PatternPolyTypeVar(Str("A")); }, "_List_Z"},
      {"ApplicationOfBoundVariable", [] { return ListOf(PatternPolyTypeVar(Str("A"))); },
       "_List__List_Z"},
      {"Arrow",
       [] {
         return PatternPolyTypeArrow(PatternPolyTypeConst(Str("Z")),
                                     ListOf(PatternPolyTypeConst(Str("Z"))));
       },
       "_Imply_Z__List_Z"},
      {"IndexedFamilyOfInt",
       [] {
         return PatternPolyTypeIndexed(Str("front_end_type_value"),
                                       PatternStoreCTypeVar(Str("T"), 0));
       },
       "Z"},
      {"IndexedFamilyOfFloat",
       [] {
         return PatternPolyTypeIndexed(Str("front_end_type_value"),
                                       PatternStoreCTypeVar(Str("F"), 0));
       },
       "fp32"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PatternPolyType *pattern = c.pattern();
    // The bindings are shared by the rows, so building a type must leave b as it was. The result
    // and the pattern are released separately, the result inside Shown.
    EXPECT_EQ(Shown(getAtypeFromPattern(pattern, b, &env)), c.want);
    finiPatternPolyType(pattern);
  }
  charMappingFree(b);
}

TEST_F(AtypeFromPatternTest, PolyTypesByConstructorId) {
  PolyType *list = TListOf(TZ());
  PolyType *arrow = PolyTypeNewArrow(TZ(), TListOf(TNat()));
  // A bare reference to a constructor id, with no arguments, prints as the constructor's name
  // alone.
  PolyType *ref = PolyTypeNewRef(kAtypeZ);
  EXPECT_EQ(Shown(getAtypeFromPolyType(list, &env)), "_List_Z");
  EXPECT_EQ(Shown(getAtypeFromPolyType(arrow, &env)), "_Imply_Z__List_nat");
  EXPECT_EQ(Shown(getAtypeFromPolyType(ref, &env)), "Z");
  PolyTypeFree(list);
  PolyTypeFree(arrow);
  PolyTypeFree(ref);
}

TEST_F(AtypeFromPatternTest, FatalMessages) {
  struct Case {
    const char *name;
    std::function<void()> body;
    const char *message;
  };
  const Case cases[] = {
      {"UnboundTypeVariable",
       [this] {
         charMapping *b = charMappingNew(1);
         getAtypeFromPattern(PatternPolyTypeVar(Str("A")), b, &env);
       },
       "Pattern variable A is not assigned a context value."},
      {"TypeVariableBoundToTerm",
       [this] {
         charMapping *b = charMappingNew(1);
         // A is bound here, but to a term. The message is the same as for an unbound variable,
         // because only a type binding counts as a value for a type variable.
         charMappingInsert("A", mappingValueOfExprVal(C(1), 1), b);
         getAtypeFromPattern(PatternPolyTypeVar(Str("A")), b, &env);
       },
       "Pattern variable A is not assigned a context value."},
      {"UnknownConstructor",
       [this] {
         charMapping *b = charMappingNew(1);
         getAtypeFromPattern(PatternPolyTypeConst(Str("nosuch")), b, &env);
       },
       "Value type nosuch is not declared"},
      {"UnificationVariable",
       [this] {
         charMapping *b = charMappingNew(1);
         getAtypeFromPattern(PatternPolyTypeUVar(Str("u")), b, &env);
       },
       "Not implemented in getAtypeFromPattern()"},
      {"PolyTypeOfUnknownTag",
       [this] {
         PolyType *bad = TZ();
         // Overwrites the tag of a valid type with 9 to reach the branch for tags that the
         // conversion does not handle.
         bad->tag = 9;
         getAtypeFromPolyType(bad, &env);
       },
       "Not implemented in getAtypeFromPolyType()"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The bodies end the process with status 1, so each runs in a child and the loop can go on to
    // the next row. They free nothing, since their memory goes away with the child.
    ChildResult r = RunPlainInChild(c.body);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.message + "\n");
  }
}

}  // namespace
