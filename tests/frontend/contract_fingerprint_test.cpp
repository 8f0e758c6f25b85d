// Contract fingerprints: the stored texts byte for byte, and the properties
// the coverage check relies on (renaming, `()` and `(void)`, array and
// function parameters, every other difference showing).
#include "frontend/contract_fingerprint.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/frontend/parser_support.h"
#include "tests/frontend/print_helpers.h"

using namespace print_helpers;

namespace {

class FingerprintTest : public testing::Test {
 protected:
  // The trees in these tests are mostly built by hand with no source being scanned, so the current
  // location is set to a fixed place before each test.
  void SetUp() override { SetCurrentLocation("t.c", 1, 0); }
};

// Lets a unique_ptr own a tree, so it is freed even when a failed ASSERT leaves the test early.
struct TypeNameDeleter {
  void operator()(ParsedTypeName *t) const { ParsedTypeNameFree(t); }
};
using HeldTypeName = std::unique_ptr<ParsedTypeName, TypeNameDeleter>;

struct SpecDeleter {
  void operator()(ParsedFuncSpec *s) const { ParsedFuncSpecFree(s); }
};
using HeldSpec = std::unique_ptr<ParsedFuncSpec, SpecDeleter>;

// The fingerprint functions return heap text that the caller must release; Take turns it into a
// std::string for comparison.
std::string Signature(const ParsedTypeName *t) { return Take(signature_fingerprint(t)); }
std::string Canonical(const ParsedTypeName *t, const ParsedFuncSpec *s) {
  return Take(canonical_fingerprint(t, s));
}

ParsedTypeName *IntP(const char *name) { return TN(PBT_INT, Id(name)); }
// The declarator is an identifier node without a name, which is written `0;` like a named one. A
// null declarator is something else and is written `N;`.
ParsedTypeName *AbstractInt() { return TN(PBT_INT, Id(nullptr)); }

// Fills in only Require and Ensure. The parts left null show up as the bare end markers
// `endtypes;endwith;endarrays;`, and a null Require or Ensure as `N;`.
ParsedFuncSpec *Spec(ParsedAssertion *require, ParsedAssertion *ensure) {
  return ParsedFuncSpecNew(nullptr, nullptr, nullptr, nullptr, require, ensure, nullptr);
}

// ---------------------------------------------------------------------------
// Signatures

struct SignatureCase {
  const char *name;
  // A function and not a finished tree, so nothing is built until the test runs, after SetUp has
  // set the location, and the test can own what it gets.
  std::function<ParsedTypeName *()> build;
  const char *want;
};

// A type is written as its specifier followed by its declarator chain from the outermost node
// inward. For `int f(int)` that is `0;6;` for int, `3;` for the function, the parameter list up to
// `endparams;`, then `0;` for the identifier. The function's own name is left out. Names that do
// count carry their length in bytes, so a two-character name with an accented letter is written
// with 3.
const SignatureCase kSignatures[] = {
    {"PrototypeWithUnnamedInt", [] { return IntFn("f", Params({AbstractInt()})); },
     "type{0;6;3;type{0;6;0;}endparams;0;}"},
    {"EmptyParameterList", [] { return IntFn("f", nullptr); }, "type{0;6;3;endparams;0;}"},
    {"PointerParameter", [] { return TN(PBT_VOID, Fn(Id("g"), Params({TN(PBT_INT, Ptr(Id("a")))}))); },
     "type{0;0;3;type{0;6;1;0;}endparams;0;}"},
    {"StructPointerParameter",
     [] {
       return IntFn("s", Params({ParsedTypeNameNew(ParsedTypeSpecStruct(S("P")), Ptr(Id("p")))}));
     },
     "type{0;6;3;type{1;1:P;1;0;}endparams;0;}"},
    {"UnionAndEnumTags",
     [] {
       return IntFn("u", Params({ParsedTypeNameNew(ParsedTypeSpecUnion(S("U")), Id("a")),
                                 ParsedTypeNameNew(ParsedTypeSpecEnum(S("Color")), Id("b"))}));
     },
     "type{0;6;3;type{2;1:U;0;}type{3;5:Color;0;}endparams;0;}"},
    {"TypedefNameCountsBytes",
     [] { return ParsedTypeNameNew(ParsedTypeSpecTypedefName(S("T\xc3\xa9")), Fn(Id("t"), nullptr)); },
     "type{7;3:T\xc3\xa9;3;endparams;0;}"},
    {"StructDefinitionWritesFieldsNotTag",
     [] {
       // The definition writes its field names and types but not "Tag", whereas a mere reference
       // to a struct writes the tag, as `1:P` above.
       return IntFn("u", Params({ParsedTypeNameNew(
                             ParsedTypeSpecStructDef(S("Tag"), Params({IntP("a"), TN(PBT_CHAR, Ptr(Id("b")))}), 1),
                             Id("v"))}));
     },
     "type{0;6;3;type{4;1:a;type{0;6;0;}1:b;type{0;2;1;0;}endfields;0;}endparams;0;}"},
    {"EnumDefinition",
     [] {
       // The chain is built from the last enumerator back to the first. Each one writes its name,
       // its three numbers and its optional string in argument order, so C ends in `1:B;` where A
       // and B have `N;`.
       ParsedEnumerator *e = ParsedEnumeratorNew(
           S("A"), 0, 0, 0, nullptr,
           ParsedEnumeratorNew(S("B"), 1, 1, 2, nullptr,
                               ParsedEnumeratorNew(S("C"), 1, 0, 0, S("B"), nullptr)));
       return ParsedTypeNameNew(ParsedTypeSpecEnumDef(S("E"), e), Fn(Id("e"), nullptr));
     },
     "type{6;1:A;0;0;0;N;1:B;1;1;2;N;1:C;1;0;0;1:B;endenum;3;endparams;0;}"},
    {"ReturnedPointerToArrayKeepsItsSize",
     [] { return TN(PBT_INT, Arr(Ptr(Fn(Id("f"), Params({TN(PBT_VOID, Id(nullptr))}))), Bin(PBO_MOD, V("N"), I(4)))); },
     "type{0;6;2;8:(N %% 4);1;3;endparams;0;}"},
    {"ChainWithoutIdentifier", [] { return TN(PBT_INT, Ptr(nullptr)); }, "type{0;6;1;N;}"},
    {"MissingSpecifier", [] { return ParsedTypeNameNew(nullptr, Id("x")); }, "type{N;0;}"},
};

TEST_F(FingerprintTest, SignatureTexts) {
  for (const SignatureCase &c : kSignatures) {
    SCOPED_TRACE(c.name);
    HeldTypeName t(c.build());
    EXPECT_EQ(Signature(t.get()), c.want);
  }
  EXPECT_EQ(Signature(nullptr), "N;");
}

// Groups of declarations that must give one signature; the groups differ.
TEST_F(FingerprintTest, SignatureEquivalences) {
  using Builder = std::function<ParsedTypeName *()>;
  // The first groups hold several spellings of one signature. The last four hold a single
  // declaration each, and are there to differ from the others.
  const std::vector<std::vector<Builder>> kGroups = {
      // Parameter names are left out.
      {[] { return IntFn("f", Params({IntP("x"), IntP("y")})); },
       [] { return IntFn("f", Params({IntP("a"), IntP("b")})); },
       [] { return IntFn("f", Params({AbstractInt(), AbstractInt()})); }},
      // `()` equals `(void)`.
      {[] { return IntFn("f", nullptr); },
       [] { return IntFn("f", Params({TN(PBT_VOID, Id(nullptr))})); }},
      // `int a[]` equals `int a[10]` equals `int *a`.
      {[] { return IntFn("f", Params({TN(PBT_INT, Arr(Id("a"), nullptr))})); },
       [] { return IntFn("f", Params({TN(PBT_INT, Arr(Id("a"), I(10)))})); },
       [] { return IntFn("f", Params({TN(PBT_INT, Ptr(Id("b")))})); },
       [] { return IntFn("f", Params({TN(PBT_INT, Ptr(Id(nullptr)))})); }},
      // Only the outermost array level of a parameter decays.
      {[] { return IntFn("f", Params({TN(PBT_INT, Arr(Arr(Id("m"), I(3)), I(4)))})); },
       [] { return IntFn("f", Params({TN(PBT_INT, Arr(Ptr(Id("m")), I(4)))})); }},
      // A function parameter is a pointer to a function.
      {[] { return IntFn("h", Params({TN(PBT_INT, Fn(Id("cb"), Params({AbstractInt()})))})); },
       [] { return IntFn("h", Params({TN(PBT_INT, Fn(Ptr(Id("cb")), Params({IntP("z")})))})); }},
      // A different parameter type, count or result shows.
      {[] { return IntFn("f", Params({TN(PBT_UINT, Id("x"))})); }},
      {[] { return IntFn("f", Params({IntP("x"), IntP("y"), IntP("z")})); }},
      {[] { return TN(PBT_LONG, Fn(Id("f"), Params({IntP("x"), IntP("y")}))); }},
      {[] { return IntFn("f", Params({TN(PBT_INT, Arr(Arr(Id("m"), I(3)), I(5)))})); }},
  };
  // Holds one text per finished group. Each new group is compared with all earlier ones, so in the
  // end each pair of groups has been checked.
  std::vector<std::string> firsts;
  for (size_t g = 0; g < kGroups.size(); g++) {
    SCOPED_TRACE(g);
    std::string first;
    for (const Builder &build : kGroups[g]) {
      HeldTypeName t(build());
      std::string text = Signature(t.get());
      // An empty string can mean "not set yet" because even a null type writes some text.
      if (first.empty()) first = text;
      EXPECT_EQ(text, first);
    }
    for (const std::string &other : firsts) EXPECT_NE(first, other);
    firsts.push_back(first);
  }
  // Equality inside a group would also hold if its members shared a wrong text, so three groups
  // are pinned to exact strings as well.
  EXPECT_EQ(firsts[2], "type{0;6;3;type{0;6;1;0;}endparams;0;}");
  // In `int m[3][4]` the level next to the name, of size 3, turns into the pointer `1;`, while the
  // outer node keeps its size as `2;1:4;`. This is why `m[3][5]` counts as different.
  EXPECT_EQ(firsts[3], "type{0;6;3;type{0;6;2;1:4;1;0;}endparams;0;}");
  // The pointer is added next to the name, inside the function level: `1;` follows `endparams;`
  // just as it does for an explicit `(*cb)`.
  EXPECT_EQ(firsts[4], "type{0;6;3;type{0;6;3;type{0;6;0;}endparams;1;0;}endparams;0;}");
}

// Arrays decay in the written text only. The tree goes on to other users, so the parameter must
// still be an array of 10 afterwards.
TEST_F(FingerprintTest, SignatureLeavesTheTreeUnchanged) {
  HeldTypeName t(IntFn("f", Params({TN(PBT_INT, Arr(Id("a"), I(10)))})));
  Signature(t.get());
  const ParsedDeclarator *param = t->declarator->function.params->decl->type_name->declarator;
  ASSERT_EQ(param->kind, PD_ARRAY);
  ASSERT_NE(param->array.size, nullptr);
  EXPECT_EQ(param->array.size->int_lit.value, 10u);
}

// ---------------------------------------------------------------------------
// Canonical fingerprints

TEST_F(FingerprintTest, RequireOverTheFirstParameter) {
  // Variables in scope are written by position, counted from 0 at the first parameter, so x
  // becomes `bound0`. The comparison is written as `5;6;` followed by its two operands.
  HeldTypeName f(IntFn("f", Params({IntP("x")})));
  HeldSpec spec(Spec(AB(PBO_GT, AV("x"), AI(0)), ParsedAssertionEmp()));
  EXPECT_EQ(Canonical(f.get(), spec.get()),
            "endtypes;endwith;endarrays;ra{5;6;ra{3;bound0;0;}ra{0;0;}}ra{19;}");
}

TEST_F(FingerprintTest, QuantifierPushesAboveTheParameters) {
  // Positions count up from the outermost binder, not outward from the use. x stays `bound0`
  // inside the quantifier and y becomes `bound1`; the `N;` before the body is y's missing type.
  HeldTypeName f(IntFn("f", Params({IntP("x")})));
  HeldSpec spec(Spec(Forall("y", AB(PBO_GT, AV("y"), AV("x"))), nullptr));
  EXPECT_EQ(Canonical(f.get(), spec.get()),
            "endtypes;endwith;endarrays;ra{17;0;endtypes;N;ra{5;6;ra{3;bound1;0;}ra{3;bound0;0;}}}N;");
  // The quantifier's scope ends with it: x after it is position 0 again, y free.
  HeldSpec after(Spec(AB(PBO_LAND, Forall("y", AV("y")), AB(PBO_EQ, AV("x"), AV("y"))), nullptr));
  EXPECT_EQ(Canonical(f.get(), after.get()),
            "endtypes;endwith;endarrays;ra{5;12;ra{17;0;endtypes;N;ra{3;bound1;0;}}"
            "ra{5;9;ra{3;bound0;0;}ra{3;free1:y;0;}}}N;");
}

TEST_F(FingerprintTest, GlobalsAreFreeAndInnerBindersHideOuterOnes) {
  HeldTypeName f(IntFn("f", Params({IntP("x")})));
  // A name that no binder covers is written out with its length, so renaming a global changes the
  // fingerprint while renaming a parameter does not.
  HeldSpec global(Spec(AB(PBO_GT, AV("g"), AI(0)), nullptr));
  EXPECT_EQ(Canonical(f.get(), global.get()),
            "endtypes;endwith;endarrays;ra{5;6;ra{3;free1:g;0;}ra{0;0;}}N;");
  // Lookup starts at the innermost binder: the quantified x at position 1 is found before the
  // parameter x at position 0.
  HeldSpec hidden(Spec(Forall("x", AB(PBO_GT, AV("x"), AI(0))), nullptr));
  EXPECT_EQ(Canonical(f.get(), hidden.get()),
            "endtypes;endwith;endarrays;ra{17;0;endtypes;N;ra{5;6;ra{3;bound1;0;}ra{0;0;}}}N;");
  // A type binder of the same name does not capture a term variable.
  HeldSpec typed(ParsedFuncSpecNew(nullptr, nullptr, ParsedTypeBinderCons(S("x"), nullptr, nullptr),
                                   nullptr, AV("x"), nullptr, nullptr));
  EXPECT_EQ(Canonical(f.get(), typed.get()), "N;endtypes;endwith;endarrays;ra{3;bound0;0;}N;");
}

// A specification with type binders, With variables, an array declaration
// and built-in predicates; the second is the first with every parameter and
// binder renamed.
ParsedFuncSpec *RichSpec(const char *t, const char *l, const char *n, const char *p,
                         const char *spec_name) {
  // The type binder is referred to by name here. It turns into a position when the fingerprint is
  // taken, which is why renaming it has no effect.
  Atype *var = AtypeNewQuantVar(t, nullptr);
  HeldAtype list(TList(var));
  // TList wrapped a list constant around `var`; the binder takes its own reference.
  HeldAtype z(TZ());
  // The chain is built from its tail, so l comes before n. The order decides their positions: with
  // one parameter and one type binder ahead of them, l is 2 and n is 3.
  ParsedBinder *with = ParsedBinderCons(S(l), list.get(), ParsedBinderCons(S(n), z.get(), nullptr));
  // The array's name stays "a" in both specifications. No binder covers it, so it is written as
  // `free1:a` and renaming it would show.
  ParsedArrayDecl *arrays = ParsedArrayDeclNew(S("a"), AbstractInt(), AV(n), nullptr);
  ParsedAssertion *require =
      AB(PBO_LAND, ParsedAssertionArr(AV(p), AbstractInt(), AV(n), AV(l)), AB(PBO_GE, AV(n), AI(0)));
  ParsedAssertion *ensure = AB(PBO_EQ, ParsedAssertionReturn(), AV(n));
  // Require, Ensure and the other parts are handed over as raw pointers and freed with the
  // specification. Only the logic types are still held locally above, and their holders let go on
  // return.
  return ParsedFuncSpecNew(S(spec_name), nullptr, ParsedTypeBinderCons(S(t), KindStar(), nullptr), with,
                           require, ensure, arrays);
}

TEST_F(FingerprintTest, RichSpecificationByteForByte) {
  // The positions are p = 0, A = 1, l = 2 and n = 3. The With part writes l's type as `list`
  // applied to `bound1`, then Z for n. In the array predicate the type comes first, then p, n and
  // l, as `bound0`, `bound3` and `bound2`.
  const char *want =
      "0;endtypes;"
      "2;0;4:list;3;bound1;N;0;1:Z;endwith;"
      "free1:a;type{0;6;0;}ra{3;bound3;0;}endarrays;"
      "ra{5;12;ra{30;type{0;6;0;}ra{3;bound0;0;}ra{3;bound3;0;}ra{3;bound2;0;}}"
      "ra{5;8;ra{3;bound3;0;}ra{0;0;}}}"
      "ra{5;9;ra{20;}ra{3;bound3;0;}}";
  HeldTypeName f(IntFn("len", Params({TN(PBT_INT, Ptr(Id("p")))})));
  HeldSpec spec(RichSpec("A", "l", "n", "p", "len_spec"));
  EXPECT_EQ(Canonical(f.get(), spec.get()), want);

  // Renamed parameter, type binder and With variables; another spec name.
  HeldTypeName g(IntFn("len", Params({TN(PBT_INT, Ptr(Id("q")))})));
  // The specification's own name changes from "len_spec" to "other" here and must leave no trace
  // in the text.
  HeldSpec renamed(RichSpec("B", "xs", "k", "q", "other"));
  EXPECT_EQ(Canonical(g.get(), renamed.get()), want);
  // The array parameter form of the declaration changes nothing either.
  HeldTypeName h(IntFn("len", Params({TN(PBT_INT, Arr(Id("q"), nullptr))})));
  EXPECT_EQ(Canonical(h.get(), renamed.get()), want);
}

TEST_F(FingerprintTest, RenamingAndVoidKeepTheTextOtherChangesShow) {
  // Builds Require a op b with Ensure exists r, r == a, so that a parameter is also used below a
  // quantifier.
  auto spec_over = [](const char *a, const char *b, int32_t op) {
    return Spec(AB(op, AV(a), AV(b)), Exists("r", AB(PBO_EQ, AV("r"), AV(a))));
  };
  HeldTypeName xy(IntFn("f", Params({IntP("x"), IntP("y")})));
  HeldTypeName ab(IntFn("f", Params({IntP("a"), IntP("b")})));
  HeldTypeName yx(IntFn("f", Params({IntP("y"), IntP("x")})));
  HeldSpec s_xy(spec_over("x", "y", PBO_LT));
  HeldSpec s_ab(spec_over("a", "b", PBO_LT));
  HeldSpec s_le(spec_over("x", "y", PBO_LE));
  std::string base = Canonical(xy.get(), s_xy.get());
  EXPECT_EQ(Canonical(ab.get(), s_ab.get()), base);
  // With the parameters swapped x is position 1 and y position 0, so the same Require reads
  // `bound1` < `bound0`.
  EXPECT_NE(Canonical(yx.get(), s_xy.get()), base);  // parameters swapped
  EXPECT_NE(Canonical(xy.get(), s_le.get()), base);  // another operator

  // `()` and `(void)`: nothing is pushed, so names stay free in both.
  HeldTypeName empty(IntFn("g", nullptr));
  HeldTypeName void_list(IntFn("g", Params({TN(PBT_VOID, Id(nullptr))})));
  HeldSpec uses_g(Spec(AB(PBO_GT, AV("glob"), AI(1)), nullptr));
  // The list `(void)` holds one entry in the tree, yet must not take up a position.
  EXPECT_EQ(Canonical(empty.get(), uses_g.get()), Canonical(void_list.get(), uses_g.get()));
  EXPECT_EQ(Canonical(empty.get(), uses_g.get()),
            "endtypes;endwith;endarrays;ra{5;6;ra{3;free4:glob;0;}ra{0;1;}}N;");
}

TEST_F(FingerprintTest, CheckerSlotsAreNeverWritten) {
  HeldTypeName f(IntFn("f", Params({IntP("x")})));
  HeldSpec plain(Spec(AB(PBO_GT, AV("x"), AI(0)), nullptr));
  HeldSpec filled(Spec(AB(PBO_GT, AV("x"), AI(0)), nullptr));
  // Only its address is used, as a non-null value that could not go unnoticed if the slot were
  // written into the text.
  static int marker;
  filled->require->left->prog_var = reinterpret_cast<ProgVar *>(&marker);
  // Fills the second slot too, so one comparison covers both against a tree where neither was
  // touched.
  filled->require->left->intrinsic_id = 29;
  EXPECT_EQ(Canonical(f.get(), filled.get()), Canonical(f.get(), plain.get()));
  // var_mode is part of the text.
  filled->require->left->var_mode = 2;
  EXPECT_EQ(Canonical(f.get(), filled.get()),
            "endtypes;endwith;endarrays;ra{5;6;ra{3;bound0;2;}ra{0;0;}}N;");
  // The pointer does not refer to a real ProgVar, so it is taken out again before HeldSpec frees
  // the tree.
  filled->require->left->prog_var = nullptr;
}

TEST_F(FingerprintTest, SatisfiesPushesTheParametersOfItsType) {
  // int f(int (*cb)(int)) with  Require cb |= int (int z) Require z > 0 Ensure __return > z
  HeldTypeName f(IntFn("f", Params({TN(PBT_INT, Fn(Ptr(Id("cb")), Params({AbstractInt()})))})));
  // A raw pointer, because the Satisfies node takes the inner specification over and frees it with
  // itself.
  ParsedFuncSpec *inner = Spec(AB(PBO_GT, AV("z"), AI(0)), AB(PBO_GT, ParsedAssertionReturn(), AV("z")));
  HeldSpec spec(Spec(ParsedAssertionSatisfies(AV("cb"), IntFn(nullptr, Params({IntP("z")})), inner),
                     nullptr));
  // The parameter z of the inner type is pushed above cb, so it is `bound1` in both the inner
  // Require and the inner Ensure. The inner specification has the same layout as an outer one, end
  // markers included.
  EXPECT_EQ(Canonical(f.get(), spec.get()),
            "endtypes;endwith;endarrays;"
            "ra{31;ra{3;bound0;0;}type{0;6;3;type{0;6;0;}endparams;0;}"
            "endtypes;endwith;endarrays;ra{5;6;ra{3;bound1;0;}ra{0;0;}}ra{5;6;ra{20;}ra{3;bound1;0;}}}"
            "N;");
}

struct AssertionCase {
  const char *name;
  std::function<ParsedAssertion *()> build;
  // The rows give this part alone; the test puts the three end markers in front and the `N;` of
  // the missing Ensure behind.
  const char *want;  // the Require part, with one parameter x in scope
};

// The number after `ra{` is the code of the node kind. In these rows x is the parameter at
// position 0, and names such as f, nil and l are free.
const AssertionCase kAssertions[] = {
    {"LargestInteger", [] { return AI(UINT64_MAX); }, "ra{0;18446744073709551615;}"},
    {"RealLiteral", [] { return ParsedAssertionRealLiteral(RealLitNew("1.50")); }, "ra{2;4:1.50;}"},
    {"FloatLiteral",
     [] {
       // The value is stored as its decimal text with a length, `3:1.5;`, not as raw bits.
       FloatValue v;
       FloatValueSetFp64(&v, 1.5);
       return ParsedAssertionFloatLiteral(v);
     },
     "ra{1;3:1.5;}"},
    {"NotEqualShifted", [] { return AB(PBO_NE, AV("x"), AI(1)); }, "ra{5;11;ra{3;bound0;0;}ra{0;1;}}"},
    {"ShiftRightShifted", [] { return AB(PBO_SHR, AV("x"), AI(1)); }, "ra{5;18;ra{3;bound0;0;}ra{0;1;}}"},
    {"Implication", [] { return Implies(AV("x"), ParsedAssertionEmp()); }, "ra{6;0;ra{3;bound0;0;}ra{19;}}"},
    {"Negation", [] { return ParsedAssertionUnary(PUO_NEG, AV("x")); }, "ra{7;0;ra{3;bound0;0;}}"},
    {"Cast", [] { return ParsedAssertionCast(TN(PBT_CHAR, Id(nullptr)), AV("x")); },
     "ra{8;type{0;2;0;}ra{3;bound0;0;}}"},
    {"DerefWithoutType", [] { return ParsedAssertionDeref(nullptr, AV("x")); }, "ra{12;N;ra{3;bound0;0;}}"},
    {"Application", [] { return App(AV("f"), {AV("x"), AI(1)}); },
     "ra{9;ra{9;ra{3;free1:f;0;}ra{3;bound0;0;}}ra{0;1;}}"},
    {"Typed",
     [] {
       // The holder drops the local reference when the lambda returns, so the node must have its
       // own by then. In the type application below, the fresh type goes straight into the list
       // instead.
       HeldAtype z(TZ());
       return ParsedAssertionTyped(z.get(), AV("x"));
     },
     "ra{10;0;1:Z;ra{3;bound0;0;}}"},
    {"TypeApplication",
     [] { return ParsedAssertionTypeApply(AV("nil"), TypeParamListCons(TZ(), nullptr)); },
     "ra{11;ra{3;free3:nil;0;}0;1:Z;endtypeargs;}"},
    {"AddressOf", [] { return ParsedAssertionAddressOf(AV("x")); }, "ra{13;ra{3;bound0;0;}}"},
    {"Shadow", [] { return ParsedAssertionShadow(AV("x")); }, "ra{23;ra{3;bound0;0;}}"},
    {"Index", [] { return ParsedAssertionIndex(AV("x"), AI(1)); }, "ra{14;ra{3;bound0;0;}ra{0;1;}}"},
    {"Dot", [] { return ParsedAssertionDot(AV("x"), S("f"), nullptr); }, "ra{15;ra{3;bound0;0;}1:f;N;}"},
    {"TypedArrow",
     [] {
       // The field's type is optional: it is written in full here, and as `N;` in the Dot row
       // above.
       return ParsedAssertionArrow(AV("x"), S("f"), ParsedTypeNameNew(ParsedTypeSpecStruct(S("S")), Id(nullptr)));
     },
     "ra{16;ra{3;bound0;0;}1:f;type{1;1:S;0;}}"},
    {"BracketedQuantifierWithTypeBinder",
     [] {
       // T takes position 1 and y position 2, so y's type reads `bound1` and its use `bound2`.
       // After `17;` comes one number for the quantifier, as in the unbracketed case, and then T's
       // kind `0;`. The bracket argument 1 therefore leaves no mark.
       return ParsedAssertionQuantifier(PQ_EXISTS, 1, S("y"), ParsedTypeBinderCons(S("T"), KindStar(), nullptr),
                                        AtypeNewQuantVar("T", nullptr), AB(PBO_EQ, AV("y"), AV("x")));
     },
     "ra{17;1;0;endtypes;3;bound1;N;ra{5;9;ra{3;bound2;0;}ra{3;bound0;0;}}}"},
    {"Enumerator", [] { return ParsedAssertionEnumerator(S("RED")); }, "ra{18;3:RED;}"},
    {"StringCountsBytes", [] { return ParsedAssertionStringLiteral(S("h\xc3\xa9")); }, "ra{33;3:h\xc3\xa9;}"},
    {"StringWithoutText", [] { return ParsedAssertionStringLiteral(nullptr); }, "ra{33;N;}"},
    {"Keywords",
     [] {
       return AB(PBO_LAND, ParsedAssertionTrue(),
                 AB(PBO_LAND, ParsedAssertionFalse(), ParsedAssertionTimeCost()));
     },
     "ra{5;12;ra{24;}ra{5;12;ra{25;}ra{32;}}}"},
    {"Sizeof", [] { return ParsedAssertionSizeof(TN(PBT_INT, Arr(Id(nullptr), I(3)))); },
     "ra{21;type{0;6;2;1:3;0;}}"},
    {"AtName", [] { return ParsedAssertionAtName(S("pre"), AV("x")); }, "ra{22;3:pre;ra{3;bound0;0;}}"},
    {"BranchQualified", [] { return ParsedAssertionBranchQualified(S("b1"), AV("x")); },
     "ra{34;2:b1;ra{3;bound0;0;}}"},
    {"Store", [] { return ParsedAssertionStore(AbstractInt(), AV("x"), AI(1)); },
     "ra{26;type{0;6;0;}ra{3;bound0;0;}ra{0;1;}}"},
    {"StoreWithoutType", [] { return ParsedAssertionStore(nullptr, AV("x"), AI(1)); },
     "ra{26;N;ra{3;bound0;0;}ra{0;1;}}"},
    {"HasPermission", [] { return ParsedAssertionHasPermission(AbstractInt(), AV("x")); },
     "ra{27;type{0;6;0;}ra{3;bound0;0;}}"},
    {"FieldAddress",
     [] {
       // The text does not follow the argument order: type and field name come first, and the
       // operand x last.
       return ParsedAssertionFieldAddress(AV("x"), ParsedTypeNameNew(ParsedTypeSpecStruct(S("S")), Id(nullptr)),
                                          S("f"));
     },
     "ra{28;type{1;1:S;0;}1:f;ra{3;bound0;0;}}"},
    {"PointerOffset", [] { return ParsedAssertionPointerOffset(AV("x"), AI(1), AbstractInt()); },
     "ra{29;type{0;6;0;}ra{3;bound0;0;}ra{0;1;}N;}"},
    {"ArrWithoutType", [] { return ParsedAssertionArr(AV("x"), nullptr, AI(2), AV("l")); },
     "ra{30;N;ra{3;bound0;0;}ra{0;2;}ra{3;free1:l;0;}}"},
};

TEST_F(FingerprintTest, EveryAssertionKind) {
  HeldTypeName f(IntFn("f", Params({IntP("x")})));
  for (const AssertionCase &c : kAssertions) {
    SCOPED_TRACE(c.name);
    // One specification per row, freed at the end of the round; the type f is only read and so can
    // be shared by all rows.
    HeldSpec spec(Spec(c.build(), nullptr));
    EXPECT_EQ(Canonical(f.get(), spec.get()), std::string("endtypes;endwith;endarrays;") + c.want + "N;");
  }
  // With no specification at all the text is a single `N;`, without end markers.
  EXPECT_EQ(Canonical(f.get(), nullptr), "N;");
}

TEST_F(FingerprintTest, LogicTypesAndKinds) {
  // These rows call the type writer directly, with no function around it, so nothing is in scope
  // and T comes out as free.
  struct Row {
    const char *name;
    std::function<Atype *()> build;
    const char *want;
  };
  // A missing type is `N;`, while a constant without a name is `0;N;`, whether its declaration is
  // null or merely nameless. A variable's kind follows its name: `1;0;2;1:K;` is an arrow from the
  // star kind to the named kind K.
  const Row kRows[] = {
      {"Missing", [] { return nullptr; }, "N;"},
      {"Arrow", [] { return AtypeNewArrow(TZ(), TZ()); }, "1;0;1:Z;0;1:Z;"},
      {"NamelessConstant", [] { return AtypeNewConst(AtypeDecl(nullptr)); }, "0;N;"},
      {"ConstantWithoutDeclaration", [] { return AtypeNewConst(nullptr); }, "0;N;"},
      {"FreeVariableWithKind",
       [] { return AtypeNewUnifVarCopyName("T", KindArrow(KindStar(), KindNamedVar("K"))); },
       "4;free1:T;1;0;2;1:K;"},
      {"Bound", [] { return AtypeNewBound(7); }, "5;7;"},
  };
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.name);
    HeldAtype t(r.build());
    FingerprintBuilder b;
    fingerprint_builder_init(&b);
    fingerprint_logic_type(&b, t.get());
    // Detaching hands the text to Take, which owns it from then on. The builder is still freed
    // afterwards for whatever else it holds.
    EXPECT_EQ(Take(fingerprint_builder_detach(&b)), r.want);
    fingerprint_builder_free(&b);
  }
  FingerprintBuilder b;
  fingerprint_builder_init(&b);
  // Both kinds go into one builder, so the texts follow each other: `N;` for the missing kind,
  // then `2;N;` for the nameless one.
  fingerprint_kind(&b, nullptr);
  Kind *nameless = KindNamedVar(nullptr);
  fingerprint_kind(&b, nameless);
  // The kind was made here and given to no tree, so its reference is dropped by hand once it has
  // been written.
  KindRelease(nameless);
  EXPECT_EQ(Take(fingerprint_builder_detach(&b)), "N;2;N;");
  fingerprint_builder_free(&b);
}

TEST_F(FingerprintTest, BinderStackGrowsPastItsFirstBlock) {
  // 1 parameter and 40 With variables; the last one is position 40.
  HeldTypeName f(IntFn("f", Params({IntP("x")})));
  ParsedBinder *with = nullptr;
  // Built from w39 down to w0, so w0 heads the list and w39 is pushed last. With x at 0, variable
  // wi has position i + 1.
  for (int i = 39; i >= 0; i--) with = ParsedBinderCons(S(("w" + std::to_string(i)).c_str()), nullptr, with);
  HeldSpec spec(ParsedFuncSpecNew(nullptr, nullptr, nullptr, with, AV("w39"), AV("x"), nullptr));
  std::string nulls;
  for (int i = 0; i < 40; i++) nulls += "N;";
  // Ensure uses x, the very first entry, so the check also covers that old entries survive when
  // the stack grows.
  EXPECT_EQ(Canonical(f.get(), spec.get()),
            "endtypes;" + nulls + "endwith;endarrays;ra{3;bound40;0;}ra{3;bound0;0;}");
}

TEST_F(FingerprintTest, FunctionDeclaratorSearch) {
  // int (*pick(int a))(char c): the innermost level with parameters is pick's.
  HeldTypeName pick(TN(PBT_INT, Fn(Ptr(Fn(Id("pick"), Params({IntP("a")}))), Params({TN(PBT_CHAR, Id("c"))}))));
  const ParsedDeclarator *found = find_function_declarator(pick->declarator);
  ASSERT_NE(found, nullptr);
  // The path goes from the outer function level through the pointer to the level that carries `int
  // a`.
  EXPECT_EQ(found, pick->declarator->function.inner->pointer.inner);
  HeldTypeName plain(IntP("v"));
  EXPECT_EQ(find_function_declarator(plain->declarator), nullptr);
  EXPECT_EQ(find_function_declarator(nullptr), nullptr);

  // Only the parameters of the level found are pushed: a is `bound0`, while c, from the returned
  // function's type, stays free.
  HeldSpec uses_a(Spec(AV("a"), AV("c")));
  EXPECT_EQ(Canonical(pick.get(), uses_a.get()),
            "endtypes;endwith;endarrays;ra{3;bound0;0;}ra{3;free1:c;0;}");
}

TEST_F(FingerprintTest, BinaryOperatorCodes) {
  // The codes follow the operators up to 9, then skip 10, so operators 10 to 17 are written as 11
  // to 18. That is how != comes out as 11 and >> as 18 in the rows above.
  const int32_t kWant[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18};
  for (int32_t op = 0; op <= PBO_SHR; op++) EXPECT_EQ(fingerprint_binop_code(op), kWant[op]) << op;
}

// The same properties on what the parser builds from source text.
struct Parsed {
  std::string signature;
  std::vector<std::string> specs;
};

Parsed FingerprintsOf(const std::string &source) {
  parser_test::Recorder rec;
  parser_test::ParseOk(source, &rec);
  // Only the first item is looked at, so the source must begin with the function to be tested.
  const PartialProgram *item = rec.At(0);
  Parsed out;
  if (item->kind != PP_FUNC_DECL && item->kind != PP_FUNC_DEF) {
    // ASSERT macros need a function that returns void. This records the failure and returns an
    // empty result instead.
    ADD_FAILURE() << "not a function item: " << source;
    return out;
  }
  out.signature = Signature(item->func.type_name);
  for (const ParsedFuncSpecList *l = item->func.specs; l != nullptr; l = l->next) {
    // Each specification is written against the same type, in list order, so specs[i] belongs to
    // the i-th one in the source.
    out.specs.push_back(Canonical(item->func.type_name, l->spec));
  }
  return out;
}

TEST_F(FingerprintTest, ParsedDeclarationsAgreeUpToRenaming) {
  // The two sources differ in the specification's name, in the base it is derived from, in having
  // a body, and in the names of parameters and binders. None of that may reach the text.
  Parsed def = FingerprintsOf(
      "int f(int x, int y) /*@ s <= base With (v : Z) Require x < y && v == x "
      "Ensure forall (i : Z), __return >= i || i > v */ { return x; }");
  Parsed decl = FingerprintsOf(
      "int f(int a, int b) /*@ t With (w : Z) Require a < b && w == a "
      "Ensure forall (j : Z), __return >= j || j > w */ ;");
  EXPECT_EQ(def.signature, "type{0;6;3;type{0;6;0;}type{0;6;0;}endparams;0;}");
  EXPECT_EQ(decl.signature, def.signature);
  // Asserted before indexing, since reading element 0 of an empty vector is undefined.
  ASSERT_EQ(def.specs.size(), 1u);
  ASSERT_EQ(decl.specs.size(), 1u);
  EXPECT_EQ(decl.specs[0], def.specs[0]);
  // Positions are x = 0, y = 1 and v = 2. The quantified i takes 3 in Ensure, so `i > v` is
  // written as `bound3` against `bound2`.
  EXPECT_EQ(def.specs[0],
            // Without an environment the parser leaves `Z` a named type variable.
            "endtypes;4;free1:Z;N;endwith;endarrays;"
            "ra{5;12;ra{5;5;ra{3;bound0;0;}ra{3;bound1;0;}}ra{5;9;ra{3;bound2;0;}ra{3;bound0;0;}}}"
            "ra{17;0;endtypes;4;free1:Z;N;ra{5;13;ra{5;8;ra{20;}ra{3;bound3;0;}}"
            "ra{5;6;ra{3;bound3;0;}ra{3;bound2;0;}}}}");

  Parsed other = FingerprintsOf(
      "int f(int x, int y) /*@ With (v : Z) Require x <= y && v == x "
      "Ensure forall (i : Z), __return >= i || i > v */ ;");
  // `<` became `<=` in Require, which alone must change the text. at(0) throws if there is no
  // specification, so an empty result cannot pass for a difference.
  EXPECT_NE(other.specs.at(0), def.specs[0]);
}

// A character constant below '\x80' is stored as the number of its byte, as
// it always was; one from '\x80' as the negative int it is: '\xff' as -1
// (it was 255 before plain char was read as signed).
TEST_F(FingerprintTest, CharacterConstantsAreTheirValue) {
  // Places the value in Ensure, so a character and a number that mean the same give equal whole
  // texts.
  auto ensure = [](const std::string &value) {
    return FingerprintsOf("int f(void) /*@ Require emp Ensure __return == " + value + " */;").specs.at(0);
  };
  EXPECT_EQ(ensure("'a'"), ensure("97"));
  EXPECT_EQ(ensure("'\\x7f'"), ensure("127"));
  EXPECT_EQ(ensure("'\\x7f'"), "endtypes;endwith;endarrays;ra{19;}ra{5;9;ra{20;}ra{0;127;}}");
  // Byte 0x80 is 128, and as a signed char 128 - 256 = -128.
  EXPECT_EQ(ensure("'\\x80'"), ensure("-128"));
  EXPECT_EQ(ensure("'\\xff'"), ensure("-1"));
  // -1 is not a single literal but a negation around 1, `ra{7;0;ra{0;1;}}`, the same tree that
  // parsing `-1` gives.
  EXPECT_EQ(ensure("'\\xff'"), "endtypes;endwith;endarrays;ra{19;}ra{5;9;ra{20;}ra{7;0;ra{0;1;}}}");
  auto sig = [](const std::string &head) {
    return FingerprintsOf(head + " /*@ Require emp Ensure emp */;").signature;
  };
  // The parameter is a pointer to an array, so the array is not the level that decays and its size
  // stays in the signature. With `int p[127]` the size would be lost and the check would prove
  // nothing.
  EXPECT_EQ(sig("int g(int (*p)['\\x7f'])"), sig("int g(int (*p)[127])"));
  EXPECT_EQ(sig("int g(int (*p)['\\xff' + 2])"), sig("int g(int (*p)[-1 + 2])"));
  // The size is kept as the text of the expression, ten bytes long, and is not computed to 1.
  EXPECT_EQ(sig("int g(int (*p)['\\xff' + 2])"), "type{0;6;3;type{0;6;2;10:((-1) + 2);1;0;}endparams;0;}");
}

TEST_F(FingerprintTest, ParsedVoidAndArrayParameters) {
  // A specification makes each prototype a function item.
  auto sig = [](const std::string &head) {
    return FingerprintsOf(head + " /*@ Require emp Ensure emp */;").signature;
  };
  // An empty list and `(void)` may be parsed into different trees; the signature has to bring them
  // together.
  EXPECT_EQ(sig("int g()"), sig("int g(void)"));
  std::string pointer = sig("void h(int *a)");
  EXPECT_EQ(sig("void h(int a[])"), pointer);
  EXPECT_EQ(sig("void h(int b[16])"), pointer);
  // The exact text guards against the three forms agreeing on something wrong: the size 16 is gone
  // and a plain pointer `1;0;` is left.
  EXPECT_EQ(pointer, "type{0;0;3;type{0;6;1;0;}endparams;0;}");
  EXPECT_EQ(sig("int k(int cb(int))"), sig("int k(int (*cb)(int z))"));
}

using FingerprintDeathTest = FingerprintTest;

TEST_F(FingerprintDeathTest, UnsupportedNodesEndTheRun) {
  // The node stands for an elaborated variable, which has no place in a specification as written.
  // The run ends inside the fingerprint call, so the holders never free the tree that points at
  // the local lv.
  EXPECT_EXIT(
      {
        HeldTypeName f(IntFn("f", nullptr));
        LogicVar lv{};
        HeldSpec spec(Spec(ParsedAssertionLogicVar(&lv), nullptr));
        free(canonical_fingerprint(f.get(), spec.get()));
      },
      testing::ExitedWithCode(1), "Unexpected elaborated logic variable in spec syntax");
  // The kind is overwritten with a number the writer does not handle. The message repeats it, so
  // the offending node can be identified.
  EXPECT_EXIT(
      {
        HeldAssertion odd(ParsedAssertionEmp());
        odd->kind = 40;
        FingerprintBuilder b;
        fingerprint_builder_init(&b);
        fingerprint_assertion(&b, odd.get());
      },
      testing::ExitedWithCode(1), "Unsupported assertion node in varnel: 40");
  // 18 is one past the last operator, the first value with no code in the table above.
  EXPECT_EXIT(fingerprint_binop_code(18), testing::ExitedWithCode(1),
              "Unsupported binary operator in v2 contract fingerprint");
}

}  // namespace
