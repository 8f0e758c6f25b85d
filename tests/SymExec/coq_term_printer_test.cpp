// Logic types, terms, propositions and atoms as Coq text: one table of
// exact texts, the null stream, and every failure.
#include "SymExec/CoqPrint/CoqTermPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "compiler/real_lit.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/nimbratype.h"
#include "semantics/renaming.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/common/printed.h"

namespace {

// Prints terms, propositions, separation atoms and types as Coq text and compares them with exact
// strings. SetUp fills env with variables whose types and categories steer the printer towards
// different spellings. The helpers Term, PropText and SepText first name the free variables in a
// shared map, then print, then free the value they were given. That map lives for a whole test, so
// names pile up from row to row and a fresh name depends on what is already taken. The failure
// table calls the printers directly, because the helpers would supply the very names some cases
// leave out.
constexpr uint32_t kAtypeFp32 = 10;
// These two ids have to agree with the ones env gives its floating types, as the expected fp32_
// and fp64_ names rest on them.
constexpr uint32_t kAtypeFp64 = 11;

// Besides env and map, the fixture changes the global ParasArch, which TearDown puts back through
// ParasReset.
class CoqTermPrinterTest : public LogicEnvTest {
 protected:
  // Maps ids to printed names. A variable without an entry is a fatal error for the printer, even
  // when it writes to a null stream.
  PrintNameMap *map = nullptr;
  uint32_t type_a = 0, program = 0;
  // Ids, not pointers, since the term constructors take ids. d and e are fp64, f and g are fp32,
  // lz is a list of Z and la a list of A; next and val are the fields of node.
  int32_t d = 0, e = 0, f = 0, g = 0, la = 0, lz = 0, proj = 0, ret = 0, equiv = 0, next = 0, val = 0;
  ProgVar *global = nullptr;
  RecordInfo *node = nullptr;

  void SetUp() override {
    LogicEnvTest::SetUp();
    // SIZE_MAX prints by the current architecture, so the expected UINT64_MAX needs 64 here.
    ParasArch = 64;
    // A gets no entry in map at this point. The type test adds one itself, and two failure cases
    // depend on its absence.
    type_a = static_cast<uint32_t>(EnvAddQuantifiedAtype("A", KindStar(), &env)->id);
    d = Typed("d", CoreTypeNewFreeRef(kAtypeFp64));
    e = Typed("e", CoreTypeNewFreeRef(kAtypeFp64));
    f = Typed("f", CoreTypeNewFreeRef(kAtypeFp32));
    g = Typed("g", CoreTypeNewFreeRef(kAtypeFp32));
    // The two lists differ in element type because that decides the default value of Znth: 0 for a
    // list of Z, inhabitant for a list of A.
    lz = Typed("lz", CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), CZ()));
    la = Typed("la", CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), CoreTypeNewFreeRef(type_a)));
    // The LOGIC_PROJ category is what turns an application into projection syntax, so applying it
    // to r gives r.(fst_) instead of a prefix call.
    LogicVar *p = EnvNewLogicVar(LOGIC_PROJ, "fst_", &env);
    LogicVarTypeSetMono(p, CoreTypeNewArrow(CZ(), CZ()));
    proj = p->id;
    // Takes two type arguments, a state type and a result type, matching the two parameters of
    // return below.
    program = static_cast<uint32_t>(
        EnvAddAtype("program", KindArrow(KindStar(), KindArrow(KindStar(), KindStar())), &env)
            ->id);
    // return : forall S A, A -> program S A
    ret = Polymorphic("return", {"S", "A"},
                      CoreTypeNewArrow(CoreTypeNewBoundRef(0),
                                       CoreTypeNewApp(CoreTypeNewApp(CoreTypeNewFreeRef(program),
                                                                     CoreTypeNewBoundRef(1)),
                                                      CoreTypeNewBoundRef(0))));
    // With the single binder T, bound reference 0 is T, so the type reads T -> T -> Prop. Atype 6
    // is the one the predicate row of the propositions table shows as Prop.
    equiv = Polymorphic("equiv", {"T"},
                        CoreTypeNewArrow(CoreTypeNewBoundRef(0),
                                         CoreTypeNewArrow(CoreTypeNewBoundRef(0),
                                                          CoreTypeNewFreeRef(6))));
    global = EnvNewGlobalProgVar("gv", CTypeBasic(CTYPE_INT), &env);
    node = EnvNewStructRecord("node", &env);
    // The second call receives the field made by the first, so the chain starts at the field added
    // last, and that one is stored as the head of the record's fields.
    FieldInfo *fv = EnvAddField("val", CTypeBasic(CTYPE_INT), node, nullptr, &env);
    FieldInfo *fn = EnvAddField("next", CTypeBasic(CTYPE_INT), node, fv, &env);
    node->fields = fn;
    next = fn->id;
    val = fv->id;
    map = PrintNameMapNew(&env);
  }
  // ParasReset matters most after TermsToText, which leaves the architecture at 32.
  void TearDown() override {
    PrintNameMapFree(map);
    ParasReset();
    LogicEnvTest::TearDown();
  }
  // Gives the variable a type without type parameters and returns its id, ready for Var.
  int32_t Typed(const char *name, CoreType *type) {
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, &env);
    LogicVarTypeSetMono(var, type);
    return var->id;
  }
  // Makes an external constant with one type parameter per name, in order. Bound references in
  // body count back from the last parameter: for {"S", "A"}, 0 is A and 1 is S.
  int32_t Polymorphic(const char *name, std::vector<const char *> params, CoreType *body) {
    LogicVar *var = EnvNewLogicVar(LOGIC_EXTERN, name, &env);
    LogicSignature sig;
    LogicSignatureInit(&sig);
    for (const char *p : params) {
      ClosedBinder b{};
      // Each parameter has kind star, so it stands for a plain type and not for a type
      // constructor.
      ClosedBinderInitType(&b, p, CoreKindNewStar());
      ClosedBinderListAppend(&sig.params, b);
    }
    sig.body = body;
    LogicVarSetSignature(var, &sig);
    return var->id;
  }
  // Rows reuse names such as x, a and b, and their expected texts keep the plain spelling. Adding
  // an id that already has a name must therefore leave that name alone.
  void NameAll(const IdList *ids) {
    for (const IdList *n = ids; n != nullptr; n = n->next) {
      PrintNameMapAddForId(static_cast<int32_t>(n->id), map, &env);
    }
  }
  // Consumes expr: callers pass a newly built term and must not use it afterwards. The free
  // variables have to be named before printing, or the printer exits on the first one it meets.
  std::string Term(ExprVal *expr) {
    IdList *ids = ExprValFreeVars(expr, &env);
    NameAll(ids);
    IdListFree(ids);
    std::string text =
        PrintedText([&](FILE *out) { CoqPrintExprValWithNames(expr, &env, map, out); });
    ExprValFree(expr);
    return text;
  }
  // Only free variables are named here. Bound ones are left to the printer, which picks their
  // names while it walks the quantifiers.
  std::string PropText(Prop *prop) {
    IdList *ids = PropFreeVars(prop, &env);
    NameAll(ids);
    IdListFree(ids);
    std::string text = PrintedText([&](FILE *out) { CoqPrintPropWithNames(prop, &env, map, out); });
    PropFree(prop);
    return text;
  }
  // Works like Term, for a separation atom, and likewise frees its argument.
  std::string SepText(Sep *sep) {
    IdList *ids = SepFreeVars(sep, &env);
    NameAll(ids);
    IdListFree(ids);
    std::string text = PrintedText([&](FILE *out) { CoqPrintSep(sep, &env, map, out); });
    SepFree(sep);
    return text;
  }
  // Unlike the other helpers it names nothing, so a type variable must be in map before the call.
  std::string TypeText(PolyType *type) {
    std::string text = PrintedText([&](FILE *out) { CoqPrintPolyType(type, &env, map, out); });
    PolyTypeFree(type);
    return text;
  }
  static ExprVal *Bin(int32_t op, ExprVal *a, ExprVal *b) { return ExprValNewBinop(op, a, b); }
  static ExprVal *Un(int32_t op, ExprVal *a) { return ExprValNewUnop(op, a); }
  static ExprVal *Size(StoreCType *t) { return ExprValNewSizeOfStore(t); }
  ExprVal *Var(int32_t id) { return ExprValNewVar(id); }
};

using CoqTermPrinterDeathTest = CoqTermPrinterTest;

TEST_F(CoqTermPrinterTest, TermsToText) {
  struct Case {
    const char *name;
    // A row stores a function instead of a term, so a term is built only when its row runs and
    // Term can free it at once.
    std::function<ExprVal *()> make;
    std::string want;
  };
  // SIZE_MAX is an ordinary variable of env, so the rows refer to it by id and its spelling is
  // decided at printing.
  int32_t size_max = EnvLookupLogicVar("SIZE_MAX", &env)->id;
  // Constants at the top of a C integer range print as names, so 4294967295 becomes UINT_MAX.
  // 2147483648 alone stays a number, but negated it becomes INT_MIN. Operand types choose the
  // operator: a + b is infix for Z, while d + e gives fp64_add; remainder stays infix even for
  // floats. Function 26 prints as x^y with two arguments and as a plain Z.pow with one. A field
  // address names its record after #, unless the base is a program variable such as gv.
  std::vector<Case> cases = {
      {"INT_MAX", [] { return C(2147483647ULL); }, "INT_MAX"},
      {"UINT_MAX", [] { return C(4294967295ULL); }, "UINT_MAX"},
      {"INT64_MAX", [] { return C(9223372036854775807ULL); }, "INT64_MAX"},
      {"UINT64_MAX", [] { return C(18446744073709551615ULL); }, "UINT64_MAX"},
      {"2147483648 alone", [] { return C(2147483648ULL); }, "2147483648"},
      {"2147483648 negated", [] { return Un(EXPR_UNOP_NEG, C(2147483648ULL)); }, "(INT_MIN)"},
      {"INT64_MIN", [] { return Un(EXPR_UNOP_NEG, C(9223372036854775808ULL)); }, "(INT64_MIN)"},
      {"negation", [&] { return Un(EXPR_UNOP_NEG, V("x")); }, "(-x)"},
      {"bit not", [&] { return Un(EXPR_UNOP_BNOT, V("x")); }, "(Z.lnot x)"},
      {"logical not", [&] { return Un(EXPR_UNOP_NOT, V("x")); }, "(ZNotBool x)"},
      {"sum", [&] { return Bin(EXPR_BINOP_ADD, V("a"), V("b")); }, "(a + b )"},
      {"difference", [&] { return Bin(EXPR_BINOP_SUB, V("a"), V("b")); }, "(a - b )"},
      {"product", [&] { return Bin(EXPR_BINOP_MUL, V("a"), V("b")); }, "(a * b )"},
      {"quotient", [&] { return Bin(EXPR_BINOP_DIV, V("a"), V("b")); }, "(a \xC3\xB7 b )"},
      {"remainder", [&] { return Bin(EXPR_BINOP_MOD, V("a"), V("b")); }, "(a % ( b ) )"},
      {"and", [&] { return Bin(EXPR_BINOP_AND, V("a"), V("b")); }, "(Z.land a b)"},
      {"or", [&] { return Bin(EXPR_BINOP_OR, V("a"), V("b")); }, "(Z.lor a b)"},
      {"xor", [&] { return Bin(EXPR_BINOP_XOR, V("a"), V("b")); }, "(Z.lxor a b)"},
      {"shift left", [&] { return Bin(EXPR_BINOP_SHL, V("a"), V("b")); }, "(Z.shiftl a b)"},
      {"shift right", [&] { return Bin(EXPR_BINOP_SHR, V("a"), V("b")); }, "(Z.shiftr a b)"},
      {"fp64 add", [&] { return Bin(EXPR_BINOP_ADD, Var(d), Var(e)); }, "(fp64_add d e)"},
      {"fp64 div", [&] { return Bin(EXPR_BINOP_DIV, Var(d), Var(e)); }, "(fp64_div d e)"},
      {"fp32 sub", [&] { return Bin(EXPR_BINOP_SUB, Var(f), Var(g)); }, "(fp32_sub f g)"},
      {"fp32 mul", [&] { return Bin(EXPR_BINOP_MUL, Var(f), Var(g)); }, "(fp32_mul f g)"},
      {"floating remainder is infix", [&] { return Bin(EXPR_BINOP_MOD, Var(d), Var(e)); },
       "(d % ( e ) )"},
      {"fp negation", [&] { return Un(EXPR_UNOP_NEG, Var(f)); }, "(fp32_neg f)"},
      {"string literal", [] { return ExprValNewStringLit("say \"hi\""); },
       "(\"say \"\"hi\"\"\"%string)"},
      {"real literal", [] { return ExprValNewRealLit(RealLitNew("1.5")); }, "(1.5)%R"},
      {"Znth of a Z list", [&] { return ExprValNewIndex(Var(lz), V("i")); }, "(Znth i lz 0)"},
      {"Znth of another list", [&] { return ExprValNewIndex(Var(la), V("i")); },
       "(Znth i la inhabitant)"},
      {"application", [&] { return App("h", {V("x"), V("y")}); }, "(h (x) (y))"},
      {"Z.pow as a name", [&] { return ExprValNewApp(26, PolyTypeListNew(), List({V("x")})); },
       "(Z.pow (x))"},
      {"power", [&] { return ExprValNewApp(26, PolyTypeListNew(), List({V("x"), V("y")})); },
       "(x^y)"},
      {"projection", [&] { return ExprValNewApp(proj, PolyTypeListNew(), List({V("r")})); },
       "(r.(fst_) )"},
      {"program monad return",
       [&] { return ExprValNewApp(ret, Types({TZ(), TNat()}), List({V("x")})); },
       "((@Monad.ret (program Z) _ nat) (x))"},
      {"equiv with its instance hole",
       [&] { return ExprValNewApp(equiv, Types({TZ()}), List({V("x"), V("y")})); },
       "((@equiv Z _) (x) (y))"},
      {"field of a program address",
       [&] { return ExprValNewFieldAddr(Var(global->addr_id), next); },
       "&(( &( \"gv\" ) )->\xE2\x82\x9B \"next\")"},
      {"field of a field",
       [&] { return ExprValNewFieldAddr(ExprValNewFieldAddr(V("q"), next), val); },
       "&((q)  # \"node\" ->\xE2\x82\x9B \"next\" .\xE2\x82\x9B \"val\")"},
      {"field of a term", [&] { return ExprValNewFieldAddr(V("q"), val); },
       "&((q)  # \"node\" ->\xE2\x82\x9B \"val\")"},
      {"pointer offset",
       [&] { return ExprValNewPtrOffsetStore(V("q"), V("i"), StoreCTypeInt32(0)); },
       "(q + (i * sizeof(INT)))"},
      {"time cost", [] { return ExprValNewTimeCost(); }, "time_cost"},
      {"SIZE_MAX under arch 64", [&] { return Var(size_max); }, "UINT64_MAX"},
      {"sizeof void", [] { return Size(StoreCTypeVoid()); }, "1"},
      {"sizeof bool", [] { return Size(StoreCTypeBool()); }, "sizeof(BOOL)"},
      {"sizeof char", [] { return Size(StoreCTypeInt8(0)); }, "sizeof(CHAR)"},
      {"sizeof uchar", [] { return Size(StoreCTypeInt8(1)); }, "sizeof(UCHAR)"},
      {"sizeof short", [] { return Size(StoreCTypeInt16(0)); }, "sizeof(SHORT)"},
      {"sizeof ushort", [] { return Size(StoreCTypeInt16(1)); }, "sizeof(USHORT)"},
      {"sizeof int", [] { return Size(StoreCTypeInt32(0)); }, "sizeof(INT)"},
      {"sizeof uint", [] { return Size(StoreCTypeInt32(1)); }, "sizeof(UINT)"},
      {"sizeof int64", [] { return Size(StoreCTypeInt64(0)); }, "sizeof(INT64)"},
      {"sizeof uint64", [] { return Size(StoreCTypeInt64(1)); }, "sizeof(UINT64)"},
      {"sizeof int128", [] { return Size(StoreCTypeInt128(0)); }, "sizeof(INT128)"},
      {"sizeof uint128", [] { return Size(StoreCTypeInt128(1)); }, "sizeof(UINT128)"},
      {"sizeof float", [] { return Size(StoreCTypeFloat()); }, "sizeof(FLOAT)"},
      {"sizeof double", [] { return Size(StoreCTypeDouble()); }, "sizeof(DOUBLE)"},
      {"sizeof long double", [] { return Size(StoreCTypeLongDouble()); }, "sizeof(LONGDOUBLE)"},
      {"sizeof pointer", [] { return Size(StoreCTypePtr()); }, "sizeof(PTR)"},
      {"sizeof enum", [] { return Size(StoreCTypeEnumByName(xstrdup("e"))); }, "sizeof(INT)"},
      {"sizeof struct", [&] { return Size(StoreCTypeRecordById(SCT_STRUCT, node->id)); },
       "sizeof( \"node\" )"},
      {"sizeof array", [] { return Size(StoreCTypeArray(StoreCTypeInt32(0), 4)); },
       "(4 * sizeof(INT))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // make builds the term and Term frees it, so no row leaves anything behind except the names it
    // added to map.
    EXPECT_EQ(Term(c.make()), c.want);
  }
  // The same variable now prints as UINT_MAX, which shows that the architecture is read at
  // printing time and not fixed when env was filled.
  ParasArch = 32;
  EXPECT_EQ(Term(Var(size_max)), "UINT_MAX");
}

TEST_F(CoqTermPrinterTest, PropositionsAtomsAndTypes) {
  struct Case {
    const char *name;
    std::function<Prop *()> make;
    std::string want;
  };
  // Stands for Z -> (Z -> Prop). It is built once and held by the test, since the row that uses it
  // only runs later.
  CoreType *pred_type = CoreTypeNewArrow(CZ(), CoreTypeNewArrow(CZ(), CoreTypeNewFreeRef(6)));
  // A free predicate lists its arguments bare, as in (P x y ), while a predicate bound by a
  // quantifier puts each in parentheses, as in (Q (x) (y)). Comparisons follow their operands: <>
  // for Z becomes fp32_ne for f and g.
  std::vector<Case> cases = {
      {"true", [] { return PropNewTrue(); }, "True"},
      {"false", [] { return PropNewFalse(); }, "False"},
      {"not", [&] { return PropNewUnop(PROP_NOT, Eq(V("x"), C(0))); }, "~((x = 0))"},
      {"and", [&] { return PropNewBinop(PROP_AND, PropNewTrue(), PropNewFalse()); },
       "(True /\\ False)"},
      {"or", [&] { return PropNewBinop(PROP_OR, PropNewTrue(), PropNewFalse()); },
       "(True \\/ False)"},
      {"imply", [&] { return PropNewBinop(PROP_IMPLY, PropNewTrue(), PropNewFalse()); },
       "(True -> False)"},
      {"iff", [&] { return PropNewBinop(PROP_IFF, PropNewTrue(), PropNewFalse()); },
       "(True <-> False)"},
      {"compare", [&] { return PropNewCompare(PROP_NEQ, V("x"), V("y")); }, "(x <> y)"},
      {"fp64 compare", [&] { return PropNewCompare(PROP_LE, Var(d), Var(e)); },
       "(fp64_le d e)"},
      {"fp32 compare", [&] { return PropNewCompare(PROP_NEQ, Var(f), Var(g)); },
       "(fp32_ne f g)"},
      {"free predicate", [&] { return Pred("P", {V("x"), V("y")}); }, "(P x y )"},
      {"bound predicate",
       [&] {
         // Retaining gives the proposition its own reference. PropText frees the proposition after
         // printing, and the test still releases pred_type once itself.
         return PropNewQuant(PROP_FORALL, Id("Q"), "Q", CoreTypeRetain(pred_type),
                             Pred("Q", {V("x"), V("y")}));
       },
       "forall (Q : (Z -> (Z -> Prop))), (Q (x) (y))"},
      {"nested quantifiers take fresh names",
       [&] {
         // Three different ids all want the name x. The free one gets it before printing, so the
         // outer binder qa becomes x_2 and the inner qb becomes x_3, and each use in the body
         // follows its own id.
         return PropNewQuant(
             PROP_FORALL, Id("qa"), "x", CZ(),
             PropNewQuant(PROP_EXISTS, Id("qb"), "x", CZ(), Eq(V("qb"), Add(V("qa"), V("x")))));
       },
       "forall (x_2 : Z), exists (x_3 : Z), (x_3 = (x_2 + x ))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PropText(c.make()), c.want);
  }
  // Drops the test's own reference, after the loop because the row captures pred_type by
  // reference.
  CoreTypeRelease(pred_type);
  // A points-to atom shows the address, the C type after # and then the value; the undefined form
  // has an underscore in place of the value. The argument of NimbratypeInt selects Int for 0 and
  // UInt for 1.
  EXPECT_EQ(SepText(SepNewDataAt(V("p"), NimbratypeInt(0), V("v"))), "((p) # Int  |-> v)");
  EXPECT_EQ(SepText(SepNewUndefDataAt(V("p"), NimbratypeInt(1))), "((p) # UInt  |->_)");
  EXPECT_EQ(SepText(SPred("S", {V("a"), V("b")})), "(S a b )");

  // TypeText adds no names, so A is entered by hand before the list of A is printed. The entry
  // must be of the identifier kind, as the printer rejects a type variable recorded as a program
  // address.
  PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup("A"), static_cast<int32_t>(type_a));
  EXPECT_EQ(TypeText(TListOf(TZ())), "(@list Z)");
  EXPECT_EQ(TypeText(TListOf(TVar(type_a))), "(@list A)");
  // Atype 5 is the product, which prints infix with * as long as it has not been renamed.
  EXPECT_EQ(TypeText(PolyTypeApp(5, Types({TZ(), TNat()}))), "(Z * nat)");
  EXPECT_EQ(TypeText(PolyTypeNewArrow(TZ(), TNat())), "(Z -> nat)");
  EXPECT_EQ(TypeText(PolyTypeApp(13, PolyTypeListNew())), "R");
  // A renaming turns the infix product into an ordinary prefix application with explicit
  // arguments, so (Z * nat) becomes (@myprod Z nat). It stays in env, so the infix check has to
  // come first.
  EnvAddCoqRenaming(xstrdup("prod"), xstrdup("myprod"), &env);
  EXPECT_EQ(TypeText(PolyTypeApp(5, Types({TZ(), TNat()}))), "(@myprod Z nat)");
}

TEST_F(CoqTermPrinterTest, NullStreamWritesNothing) {
  ExprVal *expr = Add(V("x"), C(1));
  IdList *ids = ExprValFreeVars(expr, &env);
  // Names are still looked up when nothing is written, so x needs one here too; the first failure
  // case shows the exit that follows otherwise.
  NameAll(ids);
  IdListFree(ids);
  std::string out = PrintedStdout([&] { CoqPrintExprValWithNames(expr, &env, map, nullptr); });
  EXPECT_EQ(out, "");
  ExprValFree(expr);
}

TEST_F(CoqTermPrinterDeathTest, Failures) {
  struct Case {
    const char *name;
    std::function<void()> run;
    std::string message;
  };
  // Matches the position at the end of a message with any number, so the test does not depend on
  // the exact value.
  const std::string at = " at SymExec/CoqPrint/CoqEntailmentPrinter [0-9]+";
  // Messages are regular expressions, hence the escaped parentheses. Rows that need a later check
  // to fail first set up whatever the earlier ones ask for, such as a printed name for the
  // variable.
  std::vector<Case> cases = {
      {"unnamed variable, null stream",
       [&] { CoqPrintExprValWithNames(V("nameless"), &env, map, nullptr); },
       "can not find the variable name.\nthe id is " + std::to_string(Id("nameless"))},
      {"unknown term tag",
       [&] {
         // Starts from a valid constant and overwrites its tag, because the constructors build
         // only terms of known kinds.
         ExprVal *bad = C(0);
         bad->tag = 12;
         CoqPrintExprValWithNames(bad, &env, map, stdout);
       },
       "unsupported expr type 12" + at},
      {"pointer proposition",
       [&] { CoqPrintPropWithNames(PropNewPtrTest(0, C(0)), &env, map, stdout); },
       "Ptr Prop not supported" + at},
      {"array atom",
       [&] {
         CoqPrintSep(SepNewArr(C(0), NimbratypeInt(0), C(0), C(0)), &env, map, stdout);
       },
       "Array not supported" + at},
      {"unknown size kind",
       [&] {
         // Same approach for sizes: a valid type whose kind is then replaced by 20.
         StoreCType *t = StoreCTypeVoid();
         t->kind = static_cast<StoreCTypeKind>(20);
         CoqPrintSizeof(t, &env, stdout);
       },
       "unsupported sizeof type 20" + at},
      {"no such atype", [&] { CoqAtypeName(999999, &env, map); },
       "cannot find assertion type 999999 while printing a Coq type"},
      {"type variable without name", [&] { CoqAtypeName(static_cast<int32_t>(type_a), &env, map); },
       "missing Coq name mapping for type variable A \\(id " + std::to_string(type_a) + "\\)"},
      {"type variable named as an address",
       [&] {
         // The name exists and has the right text, but its kind marks an address. This gives the
         // invalid mapping message, as opposed to the missing one in the row above.
         PrintNameMapAdd(map, PRINT_NAME_PROGRAM_ADDRESS, xstrdup("A"),
                         static_cast<int32_t>(type_a));
         CoqAtypeName(static_cast<int32_t>(type_a), &env, map);
       },
       "invalid Coq name mapping for type variable A \\(id " + std::to_string(type_a) + "\\)"},
      {"unknown function",
       [&] {
         CoqPrintExprValWithNames(ExprValNewApp(999999, PolyTypeListNew(), List({C(1)})), &env,
                                  map, stdout);
       },
       "Cannot find function info for 999999"},
      {"local binder without name",
       [&] {
         // loc is declared in a scope frame but has no entry in map. Because the frame knows the
         // id, the message speaks of a local binder and not of an unknown variable.
         BinderGroup group;
         BinderGroupInit(&group);
         DeclareIn(&group, "loc");
         LexicalScope frame;
         LexicalScopeInitGroup(&frame, &group, nullptr);
         PrintNameContext ctx;
         // The context carries both the map and the frame. CoqPrintExprValWithNames takes only a
         // map, so this case calls CoqPrintExprVal directly.
         PrintNameContextInit(&ctx, map, &frame);
         CoqPrintExprVal(V("loc"), &env, stdout, &ctx);
       },
       "Missing output name for local binder " + std::to_string(Id("loc"))},
      {"Znth of a number",
       [&] {
         // n is named first, so that the failure comes from its type, Z, which is not a list.
         PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup("n"), Id("n"));
         CoqPrintExprValWithNames(ExprValNewIndex(V("n"), C(0)), &env, map, stdout);
       },
       "The array n of Znth is not a list type.\nThe type is Z"},
      {"element access without Znth",
       [&] {
         // EnvInit leaves out Znth, which the fixture's env has. The map is made for the same bare
         // environment as the term.
         SymbolEnv bare;
         EnvInit(&bare);
         PrintNameMap *names = PrintNameMapNew(&bare);
         CoqPrintExprValWithNames(ExprValNewIndex(C(1), C(0)), &bare, names, stdout);
       },
       "Cannot find function Znth in the environment, which will be used in Coq compilation\\."},
      {"unknown field",
       [&] {
         // With q named, the unknown field id is the only thing left that can fail.
         PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup("q"), Id("q"));
         CoqPrintExprValWithNames(ExprValNewFieldAddr(V("q"), 999999), &env, map, stdout);
       },
       "cannot find field 999999 while printing a Coq term"},
      {"field address check",
       [&] {
         // A constant is passed to the printer for field addresses, which checks the kind of the
         // term itself before using it. The context has no scope frame, as none is needed to get
         // that far.
         PrintNameContext ctx;
         PrintNameContextInit(&ctx, map, nullptr);
         CoqPrintFieldAddress(C(0), &env, stdout, &ctx);
       },
       "Internal check failed: expr->t == VFIELD_ADDRESS \\(SymExec/CoqPrint/"
       "CoqEntailmentPrinter:[0-9]+\\)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row runs in a child process, so names it adds to map, such as A recorded as an address,
    // are gone when the next row starts.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
