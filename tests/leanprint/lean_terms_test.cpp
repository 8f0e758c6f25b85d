// Lean text of terms and propositions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "compiler/logic_type.h"
#include "leanprint/LeanTerms.h"
#include "semantics/ctype.h"
#include "semantics/nimbratype.h"
#include "semantics/renaming.h"
#include "tests/leanprint/lean_fixture.h"

namespace {

// Compares the Lean text printed for hand-built terms, propositions, sizes and application heads
// with literal strings. A test declares the symbols it needs in the fixture's environment and name
// map, builds a tree, and passes it to T or P, which print it into a string and then free it. A
// tree therefore belongs to one such call and can't be used afterwards. Each print gets a new
// PrintNameContext, while the environment and the map carry over from one print to the next within
// a test. The failure tests print to a null stream, the dry run, as well as to stdout, and expect
// the same message from both.
class LeanTermsTest : public LeanTest {
 protected:
  std::string T(ExprVal *e) {
    PrintNameContext ctx = Ctx();
    std::string s = Text([&](FILE *f) { LeanPrintExprVal(e, &env, f, &ctx); });
    ExprValFree(e);
    return s;
  }
  std::string P(Prop *p) {
    PrintNameContext ctx = Ctx();
    std::string s = Text([&](FILE *f) { LeanPrintProp(p, &env, f, &ctx); });
    PropFree(p);
    return s;
  }
  // A variable of the given type, named in the map under its own name.
  int32_t TypedVar(const char *name, CoreType *type) {
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, &env);
    // The type matters for indexing: the default value in "(Znth i l (0 : Int))" is chosen from
    // the element type of l, and a variable that is no list is refused.
    LogicVarTypeSetMono(var, type);
    PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup(name), var->id);
    return var->id;
  }
  // The result is dereferenced at once, so the name must already be in the environment.
  int32_t Prelude(const char *name) { return EnvLookupLogicVar(name, &env)->id; }
  // An Extern symbol of type A -> A -> Prop with one type parameter A.
  int32_t PolyExtern(const char *name) {
    // The quantified variable has three users, the two arrows and the parameter list. Two retains
    // plus the reference from its creation give each user its own.
    Atype *a = AtypeNewQuantVar("A", KindStar());
    Atype *prop = AtypeNewConst(EnvFindAtypeById(6, &env));
    Atype *type = AtypeNewArrow(AtypeRetain(a), AtypeNewArrow(AtypeRetain(a), prop));
    return EnvDeclareExternLogicVar(name, TypeParamListCons(a, nullptr), type, &env)->id;
  }
  ExprVal *Op(int32_t op, ExprVal *a, ExprVal *b) { return ExprValNewBinop(op, a, b); }
  static CoreType *CList(CoreType *element) {
    return CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), element);
  }
};

using LeanTermsDeathTest = LeanTermsTest;

// All trees are built before the first print and each is freed as its row is checked, so no tree
// may be shared between rows.
TEST_F(LeanTermsTest, Terms) {
  int32_t l = TypedVar("l", CList(CZ()));
  int32_t m = TypedVar("m", CList(CZ()));
  // The first argument of a projection becomes the receiver: x applied to r prints "(r.x)".
  ProjectionInfo *x = EnvAddProjection("x", nullptr,
                                       AtypeNewArrow(AtypeNewConst(EnvFindAtypeById(1, &env)),
                                                     AtypeNewConst(EnvFindAtypeById(1, &env))),
                                       &env);
  // Takes one argument more than x; what follows the receiver is printed in its own parentheses,
  // as in "(r.at2 (2))".
  ProjectionInfo *y2 =
      EnvAddProjection("at2", nullptr,
                       AtypeNewArrow(AtypeNewConst(EnvFindAtypeById(1, &env)),
                                     AtypeNewArrow(AtypeNewConst(EnvFindAtypeById(1, &env)),
                                                   AtypeNewConst(EnvFindAtypeById(1, &env)))),
                       &env);
  struct Row {
    const char *name;
    ExprVal *term;
    const char *want;
  };
  // Constants hold the edge cases. 0 always carries its type, 2147483647 and 4294967295 print by
  // name, and the 64-bit limits stay digits. A negated 2147483648 turns into "(INT_MIN)" as a
  // whole, while a negated 9223372036854775808 keeps its minus sign. Division and remainder print
  // as Z.quot and Z.rem, Coq's names for the truncating pair, which matches C: -7 / 2 is -3, where
  // Lean's own Int division gives -4.
  const std::vector<Row> rows = {
      {"zero", C(0), "(0 : Int)"},
      {"one", C(1), "1"},
      {"int max", C(2147483647), "INT_MAX"},
      {"uint max", C(4294967295ULL), "UINT_MAX"},
      {"int64 max", C(9223372036854775807ULL), "9223372036854775807"},
      {"uint64 max", C(18446744073709551615ULL), "18446744073709551615"},
      {"int min", ExprValNewUnop(EXPR_UNOP_NEG, C(2147483648ULL)), "(INT_MIN)"},
      {"int64 min", ExprValNewUnop(EXPR_UNOP_NEG, C(9223372036854775808ULL)),
       "(-9223372036854775808)"},
      {"negation", ExprValNewUnop(EXPR_UNOP_NEG, N("a")), "(-a)"},
      {"bitwise not", ExprValNewUnop(EXPR_UNOP_BNOT, N("a")), "(Z.lnot a)"},
      {"logical not", ExprValNewUnop(EXPR_UNOP_NOT, N("a")), "(ZNotBool a)"},
      {"add", Op(EXPR_BINOP_ADD, N("a"), N("b")), "(a + b)"},
      {"sub", Op(EXPR_BINOP_SUB, N("a"), N("b")), "(a - b)"},
      {"mul", Op(EXPR_BINOP_MUL, N("a"), C(0)), "(a * (0 : Int))"},
      {"div", Op(EXPR_BINOP_DIV, N("a"), N("b")), "(Z.quot a b)"},
      {"mod", Op(EXPR_BINOP_MOD, N("a"), N("b")), "(Z.rem a b)"},
      {"and", Op(EXPR_BINOP_AND, N("a"), N("b")), "(Z.land a b)"},
      {"or", Op(EXPR_BINOP_OR, N("a"), N("b")), "(Z.lor a b)"},
      {"xor", Op(EXPR_BINOP_XOR, N("a"), N("b")), "(Z.lxor a b)"},
      {"shl", Op(EXPR_BINOP_SHL, N("a"), C(3)), "(Z.shiftl a 3)"},
      {"shr", Op(EXPR_BINOP_SHR, N("a"), C(3)), "(Z.shiftr a 3)"},
      {"projection", ExprValNewApp(x->var->id, PolyTypeListNew(), List({N("r")})), "(r.x)"},
      {"projection with more", ExprValNewApp(y2->var->id, PolyTypeListNew(), List({N("r"), C(2)})),
       "(r.at2 (2))"},
      {"cons", ExprValNewApp(Prelude("cons"), PolyTypeListNew(), List({N("a"), ExprValNewVar(l)})),
       "(a :: l)"},
      {"nil typed", ExprValNewApp(Prelude("nil"), Types({TZ()}), List({})), "(@List.nil Int)"},
      {"nil", ExprValNewApp(Prelude("nil"), PolyTypeListNew(), List({})), "[]"},
      {"app",
       ExprValNewApp(Prelude("app"), PolyTypeListNew(), List({ExprValNewVar(l), ExprValNewVar(m)})),
       "(l ++ m)"},
      {"rev", ExprValNewApp(Prelude("rev"), PolyTypeListNew(), List({ExprValNewVar(l)})),
       "(l).reverse"},
      {"index", ExprValNewIndex(ExprValNewVar(l), N("i")), "(Znth i l (0 : Int))"},
      {"explicit type arguments",
       ExprValNewApp(Prelude("Zlength"), Types({TZ()}), List({ExprValNewVar(l)})),
       "((@Zlength Int) (l))"},
      {"time cost", ExprValNewTimeCost(), "time_cost"},
      {"string", ExprValNewStringLit("hi there"),
       "(Nimbra.SL.StringLib.CoqString.ofString \"hi there\")"},
      {"string with a quote", ExprValNewStringLit("a\"b"),
       "([97, 34, 98] : Nimbra.SL.StringLib.CoqString)"},
      {"sizeof", ExprValNewSizeOfStore(StoreCTypeInt32(0)), "sizeof(INT)"},
      {"offset", ExprValNewPtrOffsetStore(N("p"), N("i"), StoreCTypeInt64(1)),
       "(p + (i * sizeof(UINT64)))"},
  };
  // The trace puts the row's name into a failure message, which otherwise would show only the two
  // texts.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(T(row.term), row.want);
  }
}

TEST_F(LeanTermsTest, FloatingConstantsAndRealLiterals) {
  FloatValue value;
  // 1.5 and -2.0 are exact in binary, so the decimal text expected here doesn't hang on rounding.
  FloatValueSetFp64(&value, 1.5);
  EXPECT_EQ(T(ExprValNewFloatConst(&value)), "(fp64_of_real 1.5)");
  // Refilling the same value also changes its kind, and with it the head from fp64_of_real to
  // fp32_of_real. A whole number keeps its ".0", and the minus sign gets no parentheses of its
  // own.
  FloatValueSetFp32(&value, -2.0f);
  EXPECT_EQ(T(ExprValNewFloatConst(&value)), "(fp32_of_real -2.0)");
  // A real literal is built from text and prints as that text, with no conversion around it.
  EXPECT_EQ(T(ExprValNewRealLit(RealLitNew("0.25"))), "0.25");
}

// The dry run of a floating constant runs the same checks.
TEST_F(LeanTermsDeathTest, FloatingConstantOfUnknownKind) {
  for (FILE *file : {static_cast<FILE *>(nullptr), stdout}) {
    ExpectSymexecFatal(
        [&] {
          FloatValue value;
          // Filled in properly first, so that the kind overwritten next is the only thing wrong
          // with the value.
          FloatValueSetFp64(&value, 1.5);
          value.kind = static_cast<FloatKind>(7);
          ExprVal *e = ExprValNewFloatConst(&value);
          PrintNameContext ctx = Ctx();
          LeanPrintExprVal(e, &env, file, &ctx);
        },
        "unknown floating-point kind");
  }
}

TEST_F(LeanTermsTest, StringLiterals) {
  struct Row {
    const char *text;
    const char *want;
  };
  // The quoted form covers printable ASCII, whose ends are the space (32) and "~" (126) of the
  // second row. One backslash, control character or byte above 126 turns the whole string into a
  // list of byte values, so "a\" gives 97, 92. The last row is one character in UTF-8 but prints
  // as its two bytes, read as unsigned: 195 and not -61.
  const Row rows[] = {
      {"", "(Nimbra.SL.StringLib.CoqString.ofString \"\")"},
      {" ~", "(Nimbra.SL.StringLib.CoqString.ofString \" ~\")"},
      {"a\\", "([97, 92] : Nimbra.SL.StringLib.CoqString)"},
      {"\n", "([10] : Nimbra.SL.StringLib.CoqString)"},
      {"\x7f", "([127] : Nimbra.SL.StringLib.CoqString)"},
      {"\xc3\xa9", "([195, 169] : Nimbra.SL.StringLib.CoqString)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.want);
    // The returned text belongs to the caller and is released with free, on the null path below
    // too.
    char *text = LeanStringLiteral(row.text);
    EXPECT_EQ(std::string(text), row.want);
    std::free(text);
  }
  // A null pointer prints just as the empty string does.
  char *null_text = LeanStringLiteral(nullptr);
  EXPECT_EQ(std::string(null_text), "(Nimbra.SL.StringLib.CoqString.ofString \"\")");
  std::free(null_text);
}

TEST_F(LeanTermsTest, Sizes) {
  // The argument 1 selects the unsigned type. Void takes the size of a pointer and an enum that of
  // an int. Arrays multiply from the inside out: three arrays of two BOOLs give "((sizeof(BOOL) *
  // 2) * 3)".
  std::vector<std::pair<StoreCType *, std::string>> rows = {
      {StoreCTypeBool(), "sizeof(BOOL)"},
      {StoreCTypeInt8(0), "sizeof(CHAR)"},
      {StoreCTypeInt8(1), "sizeof(UCHAR)"},
      {StoreCTypeInt16(0), "sizeof(SHORT)"},
      {StoreCTypeInt16(1), "sizeof(USHORT)"},
      {StoreCTypeInt32(0), "sizeof(INT)"},
      {StoreCTypeInt32(1), "sizeof(UINT)"},
      {StoreCTypeInt64(0), "sizeof(INT64)"},
      {StoreCTypeInt64(1), "sizeof(UINT64)"},
      {StoreCTypeInt128(0), "sizeof(INT128)"},
      {StoreCTypeInt128(1), "sizeof(UINT128)"},
      {StoreCTypeFloat(), "sizeof(FLOAT)"},
      {StoreCTypeDouble(), "sizeof(DOUBLE)"},
      {StoreCTypeLongDouble(), "sizeof(LONGDOUBLE)"},
      {StoreCTypePtr(), "sizeof(PTR)"},
      {StoreCTypeVoid(), "sizeof(PTR)"},
      {StoreCTypeEnumByName(xstrdup("e")), "sizeof(INT)"},
      {StoreCTypeArray(StoreCTypeInt16(0), 4), "(sizeof(SHORT) * 4)"},
      {StoreCTypeArray(StoreCTypeArray(StoreCTypeBool(), 2), 3), "((sizeof(BOOL) * 2) * 3)"},
  };
  // The types below refer to these records by id, so both must be in the environment for the
  // printer to find the tags "S" and "U".
  RecordInfo *s = EnvNewStructRecord("S", &env);
  RecordInfo *u = EnvNewUnionRecord("U", &env);
  rows.push_back({StoreCTypeRecordById(SCT_STRUCT, s->id), "sizeof(struct \"S\")"});
  rows.push_back({StoreCTypeRecordById(SCT_UNION, u->id), "sizeof(union \"U\")"});
  for (auto &[type, want] : rows) {
    SCOPED_TRACE(want);
    // Unlike T and P, this prints a type that the test still owns, hence the free that follows.
    EXPECT_EQ(Text([&](FILE *f) { LeanPrintStoreSizeof(type, &env, f); }), want);
    StoreCTypeFree(type);
  }
}

TEST_F(LeanTermsTest, FieldAddresses) {
  CType *int_type = CTypeBasic(CTYPE_INT);
  RecordInfo *record = EnvNewStructRecord("S", &env);
  // g is created before f because f is given it as an argument; the record's field list then
  // starts at f.
  FieldInfo *g = EnvAddField("g", int_type, record, nullptr, &env);
  FieldInfo *f = EnvAddField("f", int_type, record, g, &env);
  record->fields = f;
  ProgVar *s = EnvNewLocalProgVar("s", CTypeStruct(record), &env);
  // The base in the first check is the address variable of s, which needs an entry in the map
  // before it can be printed.
  PrintNameMapAddForId(s->addr_id, map, &env);
  // The address of a program variable prints as the variable itself and needs no struct name.
  EXPECT_EQ(T(ExprValNewFieldAddr(ExprValNewVar(s->addr_id), f->id)),
            "&(( &( \"s\" ) ) ->ₛ \"f\")");
  // Any other base says nothing about its struct, so the tag of the record that owns the field is
  // added after "#".
  EXPECT_EQ(T(ExprValNewFieldAddr(N("p"), f->id)), "&((p # \"S\")  ->ₛ \"f\")");
  // When the base is itself a field address, the outer step uses ".ₛ" in place of "->ₛ", and the
  // tag appears only once, at the innermost base.
  EXPECT_EQ(T(ExprValNewFieldAddr(ExprValNewFieldAddr(N("p"), f->id), g->id)),
            "&(((p # \"S\")  ->ₛ \"f\") .ₛ \"g\")");
  // An offset base is no address variable either.
  EXPECT_EQ(T(ExprValNewFieldAddr(Add(N("p"), C(4)), g->id)), "&(((p + 4) # \"S\")  ->ₛ \"g\")");
}

TEST_F(LeanTermsTest, IndexDefaultValues) {
  RecordInfo *record = EnvNewStructRecord("point", &env);
  // A record takes part in logical types through its own type id, which is what the list type and
  // the default value are built on.
  uint32_t point = static_cast<uint32_t>(EnvRecordAtype(record, &env)->id);
  int32_t pts = TypedVar("pts", CList(CoreTypeNewFreeRef(point)));
  int32_t qs = TypedVar("qs", CList(CList(CZ())));
  PolyType *point_type = TVar(point);
  PolyType *list_z = TListOf(TZ());
  // Default names are handed out per element type, in order of request, and must be prepared
  // before an index prints them; IndexFailures shows the error otherwise. Int needs none, since it
  // uses (0 : Int).
  EXPECT_STREQ(PrintNameMapPrepareDefaultValueName(map, point_type), "__default");
  EXPECT_STREQ(PrintNameMapPrepareDefaultValueName(map, list_z), "__default_2");
  EXPECT_EQ(T(ExprValNewIndex(ExprValNewVar(pts), N("i"))), "(Znth i pts __default)");
  EXPECT_EQ(T(ExprValNewIndex(ExprValNewVar(qs), C(1))), "(Znth 1 qs __default_2)");
  // Each index picks the default of its own element type: the inner one yields a list and uses
  // __default_2, the outer one yields an Int and uses 0.
  EXPECT_EQ(T(ExprValNewIndex(ExprValNewIndex(ExprValNewVar(qs), C(1)), C(2))),
            "(Znth 2 (Znth 1 qs __default_2) (0 : Int))");
  PolyTypeFree(point_type);
  PolyTypeFree(list_z);
}

TEST_F(LeanTermsDeathTest, IndexFailures) {
  RecordInfo *record = EnvNewStructRecord("point", &env);
  uint32_t point = static_cast<uint32_t>(EnvRecordAtype(record, &env)->id);
  // The same list of records as in IndexDefaultValues, but with no default name prepared, which is
  // the first failure.
  int32_t pts = TypedVar("pts", CList(CoreTypeNewFreeRef(point)));
  // An Int is not a list, so indexing it leaves the printer without an element type, the second
  // failure.
  int32_t z = TypedVar("z", CZ());
  for (FILE *file : {static_cast<FILE *>(nullptr), stdout}) {
    SCOPED_TRACE(file == nullptr ? "dry run" : "written");
    ExpectSymexecFatal(
        [&] {
          ExprVal *e = ExprValNewIndex(ExprValNewVar(pts), C(0));
          PrintNameContext ctx = Ctx();
          LeanPrintExprVal(e, &env, file, &ctx);
        },
        "PrintNameMap: missing prepared default value name");
    ExpectSymexecFatal(
        [&] {
          ExprVal *e = ExprValNewIndex(ExprValNewVar(z), C(0));
          PrintNameContext ctx = Ctx();
          LeanPrintExprVal(e, &env, file, &ctx);
        },
        "list indexing has no element type");
  }
  // This id was not declared in the environment, so the head of the application can't be named;
  // only the written form is tried.
  ExpectSymexecFatal(
      [&] {
        ExprVal *e = ExprValNewApp(987654, PolyTypeListNew(), List({C(1)}));
        PrintNameContext ctx = Ctx();
        LeanPrintExprVal(e, &env, stdout, &ctx);
      },
      "LeanPrintVari: unknown id 987654");
}

TEST_F(LeanTermsTest, Propositions) {
  int32_t p_pred = PolyExtern("my_pred");
  struct Row {
    const char *name;
    Prop *prop;
    const char *want;
  };
  // A negation adds parentheses around an operand that has its own, hence "¬((a = 1))". Arguments
  // of a predicate follow bare, as in "my_pred a", while those of an applied term are each
  // wrapped, as in "(MonadLib.bind (m))". With explicit types the head takes "@", which in Lean
  // makes implicit arguments explicit so that Int can be passed.
  const std::vector<Row> rows = {
      {"true", PropNewTrue(), "True"},
      {"false", PropNewFalse(), "False"},
      {"not", PropNewUnop(PROP_NOT, Eq(N("a"), C(1))), "¬((a = 1))"},
      {"and", PropNewBinop(PROP_AND, PropNewTrue(), PropNewFalse()), "(True ∧ False)"},
      {"or", PropNewBinop(PROP_OR, PropNewTrue(), PropNewFalse()), "(True ∨ False)"},
      {"imply", PropNewBinop(PROP_IMPLY, PropNewTrue(), PropNewFalse()), "(True -> False)"},
      {"iff", PropNewBinop(PROP_IFF, PropNewTrue(), PropNewFalse()), "(True ↔ False)"},
      {"not null", PropNewPtrTest(PROP_NOT_NULL, N("p")), "(p ≠ 0)"},
      {"is null", PropNewPtrTest(PROP_IS_NULL, N("p")), "(p = 0)"},
      {"maybe null", PropNewPtrTest(PROP_MAYBE_NULL, N("p")), "(p = 0 ∨ p ≠ 0)"},
      {"le", PropNewCompare(PROP_LE, N("a"), N("b")), "(a <= b)"},
      {"ge", PropNewCompare(PROP_GE, N("a"), N("b")), "(a >= b)"},
      {"lt", PropNewCompare(PROP_LT, N("a"), N("b")), "(a < b)"},
      {"gt", PropNewCompare(PROP_GT, N("a"), N("b")), "(a > b)"},
      {"eq", PropNewCompare(PROP_EQ, N("a"), N("b")), "(a = b)"},
      {"neq", PropNewCompare(PROP_NEQ, N("a"), N("b")), "(a ≠ b)"},
      {"predicate with explicit types", PropNewPred(p_pred, Types({TZ()}), List({N("a"), N("b")})),
       "((@my_pred Int) a b)"},
      {"predicate", PropNewPred(p_pred, PolyTypeListNew(), List({N("a"), C(0)})),
       "(my_pred a (0 : Int))"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(P(row.prop), row.want);
  }
}

// x is taken in the map: nested binders of x get x_2 and x_3, a sibling
// quantifier reuses x_2.
TEST_F(LeanTermsTest, QuantifierNames) {
  int32_t x = Named("x");
  int32_t x1 = Id("x1");
  int32_t x2 = Id("x2");
  int32_t x3 = Id("x3");
  // Both binders ask for the name x but have ids of their own, and uses are resolved by id: x1
  // prints as x_2 and x2 as x_3, so the body reads "(x_3 = x_2)".
  Prop *nested = PropNewQuant(
      PROP_FORALL, x1, "x", CZ(),
      PropNewQuant(PROP_FORALL, x2, "x", CZ(), Eq(ExprValNewVar(x2), ExprValNewVar(x1))));
  // The right side refers to the x from the map, not to the binder, so it must keep its plain name
  // while the binder moves to x_2.
  Prop *sibling = PropNewQuant(PROP_EXISTS, x3, "x", CZ(), Eq(ExprValNewVar(x3), ExprValNewVar(x)));
  EXPECT_EQ(
      P(PropNewBinop(PROP_AND, nested, sibling)),
      "(forall (x_2 : Int), forall (x_3 : Int), (x_3 = x_2) ∧ exists (x_2 : Int), (x_2 = x))");
  // A binder named like a Lean keyword is quoted where it is bound and used.
  int32_t d = Id("d");
  EXPECT_EQ(
      P(PropNewQuant(PROP_FORALL, d, "def", CList(CZ()), Eq(ExprValNewVar(d), ExprValNewVar(d)))),
      "forall («def» : (List Int)), («def» = «def»)");
}

TEST_F(LeanTermsTest, ApplicationHeads) {
  // Operators such as LE.le drop the type arguments. In Lean "@LE.le" would also make the instance
  // argument explicit, so "(@LE.le Int)" would take the first operand for the instance.
  int32_t le = PolyExtern("le_poly");
  EnvAddLeanRenaming("le_poly", "LE.le", &env);
  int32_t gt = PolyExtern("gt_poly");
  // The operator rule holds for a name that comes from a Coq renaming as well.
  EnvAddCoqRenaming(xstrdup("gt_poly"), xstrdup("GT.gt"), &env);
  int32_t lean_named = PolyExtern("lean_named");
  EnvAddLeanRenaming("lean_named", "Foo.rel", &env);
  int32_t coq_named = PolyExtern("coq_named");
  // A Coq name is translated on the way: IntArray.rel comes out as intArray.rel, whereas the Lean
  // renaming Foo.rel is used as written.
  EnvAddCoqRenaming(xstrdup("coq_named"), xstrdup("IntArray.rel"), &env);
  int32_t coq_le = EnvNewLogicVar(LOGIC_EXTERN, "zle", &env)->id;
  // Z.le becomes Lean's general LE.le with its type fixed to Int by a named argument.
  EnvAddCoqRenaming(xstrdup("zle"), xstrdup("Z.le"), &env);
  int32_t odd = PolyExtern("odd_named");
  // This renaming is an expression and not an identifier, so "@" can't be put before it. It is
  // wrapped in parentheses, and the type follows as an ordinary argument: "((fun a b => a = b)
  // Int)".
  EnvAddLeanRenaming("odd_named", "fun a b => a = b", &env);
  // Prints the head alone, without arguments. An untyped head gets an empty type list, and the
  // test frees the list in either case.
  auto head = [&](int32_t id, bool typed) {
    LogicVarRef ref;
    LogicVarRefOfId(&ref, static_cast<uint32_t>(id));
    PolyTypeList *types = typed ? Types({TZ()}) : PolyTypeListNew();
    PrintNameContext ctx = Ctx();
    std::string s = Text([&](FILE *f) { LeanPrintAppHead(ref, types, &env, f, &ctx); });
    PolyTypeListFree(types);
    return s;
  };
  EXPECT_EQ(head(le, true), "LE.le");
  int32_t ge = PolyExtern("ge_poly");
  EnvAddLeanRenaming("ge_poly", "GE.ge", &env);
  int32_t lt = PolyExtern("lt_poly");
  EnvAddLeanRenaming("lt_poly", "LT.lt", &env);
  EXPECT_EQ(head(ge, true), "GE.ge");
  EXPECT_EQ(head(lt, true), "LT.lt");
  EXPECT_EQ(head(gt, true), "GT.gt");
  EXPECT_EQ(head(lean_named, true), "(@Foo.rel Int)");
  EXPECT_EQ(head(lean_named, false), "Foo.rel");
  EXPECT_EQ(head(coq_named, true), "(@intArray.rel Int)");
  EXPECT_EQ(head(coq_named, false), "intArray.rel");
  EXPECT_EQ(head(coq_le, false), "((LE.le (α := Int)))");
  EXPECT_EQ(head(odd, false), "(fun a b => a = b)");
  EXPECT_EQ(head(odd, true), "((fun a b => a = b) Int)");
  // A parenthesised Coq renaming whose name translates into no identifier.
  int32_t wrapped = PolyExtern("wrapped");
  EnvAddCoqRenaming(xstrdup("wrapped"), xstrdup("(Z.le)"), &env);
  EXPECT_EQ(head(wrapped, true), "(((LE.le (α := Int))) Int)");
  EXPECT_EQ(head(wrapped, false), "((Z.le))");
  // A symbol with no renaming here keeps its own name and takes the "@" form.
  EXPECT_EQ(head(Prelude("Zlength"), true), "(@Zlength Int)");
  EXPECT_EQ(head(26, false), "Z.pow");
  // A variable never takes explicit type arguments.
  EXPECT_EQ(head(Named("v"), true), "v");
}

TEST_F(LeanTermsTest, ProgramMonadHeads) {
  // A constructor of two type parameters, so that program applied to one type, as in "(program
  // Int)", is itself a constructor of one parameter, the shape a monad has.
  atype *program =
      EnvAddAtype("program", KindArrow(KindStar(), KindArrow(KindStar(), KindStar())), &env);
  // The arguments are indices of bound type parameters, counted from the last one: among three
  // parameters, 2 is the first and 0 the last.
  auto g = [&](uint64_t a, uint64_t b) {
    return CoreTypeNewApp(CoreTypeNewApp(CoreTypeNewFreeRef(program->id), CoreTypeNewBoundRef(a)),
                          CoreTypeNewBoundRef(b));
  };
  // Every binder gets the same name "T", which does no harm because the bodies refer to parameters
  // by index. The body is set by the caller afterwards.
  auto star_params = [](LogicSignature *sig, int n) {
    LogicSignatureInit(sig);
    for (int i = 0; i < n; ++i) {
      ClosedBinder b{};
      ClosedBinderInitType(&b, "T", CoreKindNewStar());
      ClosedBinderListAppend(&sig->params, b);
    }
  };
  LogicVar *bind = EnvNewLogicVar(LOGIC_EXTERN, "bind", &env);
  LogicSignature sig;
  star_params(&sig, 3);
  // With parameters S, A and B this reads program S A -> (A -> program S B) -> program S B, the
  // type of a monadic bind.
  sig.body = CoreTypeNewArrow(
      g(2, 1), CoreTypeNewArrow(CoreTypeNewArrow(CoreTypeNewBoundRef(1), g(2, 0)), g(2, 0)));
  LogicVarSetSignature(bind, &sig);
  LogicVar *ret = EnvNewLogicVar(LOGIC_EXTERN, "return", &env);
  LogicSignature rsig;
  star_params(&rsig, 2);
  // With parameters S and A this reads A -> program S A, so index 1 is now the first parameter.
  rsig.body = CoreTypeNewArrow(CoreTypeNewBoundRef(0), g(1, 0));
  LogicVarSetSignature(ret, &rsig);
  // The first type argument is folded into the monad, giving "(program Int)". The "_" leaves the
  // next argument for Lean to infer, and the remaining types Nat and Bool follow in order.
  EXPECT_EQ(T(ExprValNewApp(bind->id, Types({TZ(), TNat(), PolyTypeApp(3, PolyTypeListNew())}),
                            List({N("m"), N("k")}))),
            "((@MonadLib.bind (program Int) _ Nat Bool) (m) (k))");
  // The same folding with one type left over; the symbol "return" prints as MonadLib.ret.
  EXPECT_EQ(T(ExprValNewApp(ret->id, Types({TZ(), TNat()}), List({N("a")}))),
            "((@MonadLib.ret (program Int) _ Nat) (a))");
  // With other type arities it is an ordinary Extern symbol.
  EXPECT_EQ(T(ExprValNewApp(bind->id, PolyTypeListNew(), List({N("m")}))), "(MonadLib.bind (m))");
}

}  // namespace
