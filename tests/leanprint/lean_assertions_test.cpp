// Lean text of assertions, target lists, embedded specifications, C
// signatures and the preambles of entailment statements.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/WitnessDef/EntailmentContext.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/func_spec.h"
#include "assertions/spec_instance.h"
#include "common/list.h"
#include "leanprint/LeanAssertions.h"
#include "semantics/ctype.h"
#include "semantics/nimbratype.h"
#include "semantics/renaming.h"
#include "tests/leanprint/lean_fixture.h"

namespace {

// Adds assertion, type and function builders to the Lean fixture. Tests build a tree with them,
// print it through the fixture's environment and name map, and compare the whole text. Functions
// given a specification also go into functions_, which TearDown uses to release it.
class LeanAssertionsTest : public LeanTest {
 protected:
  // The assertion exact (1) or not (0), with the prefix "<" and suffix ">".
  std::string A(const Assertion *a, int32_t exact, int32_t typed = 1) {
    // The markers show where the printer places its prefix and suffix: indentation comes before
    // "<", and a closing "** TT" still falls inside ">".
    return Text([&](FILE *f) { LeanPrintAssertion(a, exact, "<", ">", &env, map, f, typed); });
  }
  Sep *Cell(ExprVal *addr, ExprVal *value) { return SepNewDataAt(addr, NimbratypeInt(0), value); }
  // Applies the list type constructor to one element type, so nesting the call gives lists of
  // lists.
  static CoreType *CList(CoreType *element) {
    return CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), element);
  }
  // Gives the variable a concrete type in the environment as well as a name. The returned id
  // serves both for binders and for ExprValNewVar, which keeps the two referring to one variable.
  int32_t TypedVar(const char *name, CoreType *type) {
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, &env);
    LogicVarTypeSetMono(var, type);
    return var->id;
  }
  // A function with one specification: Require (pre), Ensure emp.
  func_info *Function(const char *name, CTypeList *params, CType *result, FuncSpec *spec) {
    return EnvNewFuncInfo(const_cast<char *>(name), result, params, spec, &env);
  }
  // Clears the raw allocation first and sets up the binder lists afterwards, because clearing
  // would wipe them. Require and Ensure each become a list holding one empty assertion, which is
  // not the same as an empty list. The name is a heap copy, so a string literal can be passed in.
  static FuncSpec *EmptySpec(const char *name) {
    FuncSpec *s = static_cast<FuncSpec *>(xmalloc(sizeof(FuncSpec)));
    memset(static_cast<void *>(s), 0, sizeof(FuncSpec));
    ClosedBinderListInit(&s->type_binders);
    ClosedBinderListInit(&s->with_binders);
    ClosedBinderListInit(&s->param_binders);
    s->require = AssertionListPrepend(AssertionNew(), nullptr);
    s->post.ensure = AssertionListPrepend(AssertionNew(), nullptr);
    s->name = xstrdup(name);
    return s;
  }
  // Functions whose specification lists TearDown must free.
  std::vector<func_info *> functions_;
  // Frees the specifications while the functions can still be read, and clears each pointer so
  // that the base TearDown, which runs last, finds no dangling list.
  void TearDown() override {
    for (func_info *f : functions_) {
      FuncSpecListFree(f->specs);
      f->specs = nullptr;
    }
    LeanTest::TearDown();
  }
};

using LeanAssertionsDeathTest = LeanAssertionsTest;

// Prints each body twice. The exact form states that nothing else is on the heap, ending in emp
// when there are no cells; the other form drops that emp, or adds "** TT" after the cells.
TEST_F(LeanAssertionsTest, Bodies) {
  int32_t e_used = Named("e");
  int32_t e_unused = Named("u");
  ProgVar *q = EnvNewLocalProgVar("q", CTypeBasic(CTYPE_INT), &env);
  // Registers the variable's address for printing. The existentials row expects it as &( "q" ) and
  // not under the binder name q_p.
  PrintNameMapAddForId(q->addr_id, map, &env);
  struct Row {
    const char *name;
    Assertion *a;
    const char *exact;
    const char *not_exact;
  };
  std::vector<Row> rows;
  rows.push_back({"empty", AssertionNew(), "  <TT && emp >", "  <TT >"});
  {
    Assertion *a = AssertionNew();
    AssertionAddSep(a, Cell(N("p"), C(1)));
    AssertionAddSep(a, Cell(N("r"), C(0)));
    // The zero carries a type annotation, (0 : Int), while the 1 in the first cell is written
    // bare.
    rows.push_back({"two cells", a, "  <((p) # Int |-> (1))\n  ** ((r) # Int |-> ((0 : Int)))>",
                    "  <((p) # Int |-> (1))\n  ** ((r) # Int |-> ((0 : Int)))\n** TT>"});
  }
  {
    Assertion *a = AssertionNew();
    AssertionAddProp(a, Eq(N("a"), C(1)));
    AssertionAddProp(a, Eq(N("b"), C(2)));
    // With propositions but no cells, the exact form still needs a heap part, hence the closing
    // "&&  emp"; the other form stops after the last proposition.
    rows.push_back({"props", a, "  <“ (a = 1) ” &&\n  “ (b = 2) ”\n  &&  emp>",
                    "  <“ (a = 1) ” &&\n  “ (b = 2) ”>"});
  }
  {
    Assertion *a = AssertionNew();
    AssertionAddProp(a, Eq(N("a"), C(1)));
    // A cell without a known value is written with "|->_", and its type comes out as UInt where
    // the other cells print Int.
    AssertionAddSep(a, SepNewUndefDataAt(N("p"), NimbratypeInt(1)));
    // The constructor takes l before 4, but the text has them the other way round: array_at r 4 l.
    AssertionAddSep(a, SepNewArr(N("r"), NimbratypeInt(0), N("l"), C(4)));
    AssertionAddSep(a, SepNewPred(26, PolyTypeListNew(), List({N("a"), C(2)})));
    rows.push_back({"props and cells", a,
                    "  <“ (a = 1) ”\n  &&  ((p) # UInt |->_)\n  ** (array_at r 4 l)\n"
                    "  ** (Z.pow a 2)>",
                    "  <“ (a = 1) ”\n  &&  ((p) # UInt |->_)\n  ** (array_at r 4 l)\n"
                    "  ** (Z.pow a 2)\n** TT>"});
  }
  {
    // An unused existential and a program address are not written.
    Assertion *a = AssertionNew();
    // Three binders go in and one comes out: u occurs nowhere, q's address is written through the
    // variable's name, and only e is left to quantify.
    BinderGroupAddTerm(&a->exist_list, e_unused, "u", CZ());
    BinderGroupAddTerm(&a->exist_list, q->addr_id, "q_p", CZ());
    BinderGroupAddTerm(&a->exist_list, e_used, "e", CZ());
    AssertionAddProp(a, Eq(N("y"), ExprValNewVar(e_used)));
    AssertionAddSep(a, Cell(ExprValNewVar(q->addr_id), ExprValNewVar(e_used)));
    rows.push_back(
        {"existentials", a,
         "  <EX e : Int,\n  “ (y = e) ”\n  &&  ((( &( \"q\" ) )) # Int |-> (e))>",
         "  <EX e : Int,\n  “ (y = e) ”\n  &&  ((( &( \"q\" ) )) # Int |-> (e))\n** TT>"});
  }
  {
    Assertion *a = AssertionNew();
    BinderGroupAddTerm(&a->exist_list, e_unused, "u", CZ());
    // Once the unused binder is dropped, no EX remains and the text equals that of the empty
    // assertion.
    rows.push_back({"only unused existentials", a, "  <TT && emp >", "  <TT >"});
  }
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(A(row.a, 1), row.exact);
    EXPECT_EQ(A(row.a, 0), row.not_exact);
    // Freed only after both renderings, so printing must leave the assertion intact.
    AssertionFree(row.a);
  }
}

// The last argument of A decides whether binders carry their type. Both are used in the
// proposition; an unused one would be left out, as in Bodies.
TEST_F(LeanAssertionsTest, UntypedExistentials) {
  Assertion *a = AssertionNew();
  BinderGroupAddTerm(&a->exist_list, Named("e"), "e", CZ());
  BinderGroupAddTerm(&a->exist_list, Named("f"), "f", CZ());
  AssertionAddProp(a, Eq(N("e"), N("f")));
  EXPECT_EQ(A(a, 1, 0), "  <EX e, EX f,\n  “ (e = f) ”\n  &&  emp>");
  EXPECT_EQ(A(a, 1, 1), "  <EX e : Int, EX f : Int,\n  “ (e = f) ”\n  &&  emp>");
  AssertionFree(a);
  // Without binders nothing is written at all, not even the name passed in.
  EXPECT_EQ(Text([&](FILE *f) { LeanPrintExBinders(nullptr, "x", &env, map, f, 1); }), "");
}

// Covers three, one and no targets. Parentheses and "||" appear only when there is more than one,
// and the exact flag acts on each target's body as it does for a single assertion.
TEST_F(LeanAssertionsTest, TargetLists) {
  AssertionList *list = nullptr;
  // Counts down because each assertion is prepended, so the finished list reads 1, 2, 3.
  for (int i = 3; i >= 1; --i) {
    Assertion *a = AssertionNew();
    AssertionAddProp(a, Eq(N("a"), C(static_cast<uint64_t>(i))));
    list = AssertionListPrepend(a, list);
  }
  auto targets = [&](const AssertionList *l, int32_t exact) {
    return Text([&](FILE *f) { LeanPrintTargetList(l, exact, "[", "!\n", &env, map, f); });
  };
  EXPECT_EQ(targets(list, 0), "  [(“ (a = 1) ”)\n  ||\n  (“ (a = 2) ”)\n  ||\n  (“ (a = 3) ”)!\n");
  // Two steps along the list lead to its last node, the target a = 3. It still belongs to the list
  // and is freed with it below.
  EXPECT_EQ(targets(list->next->next, 0), "  [“ (a = 3) ”!\n");
  EXPECT_EQ(targets(list->next->next, 1), "  [“ (a = 3) ”\n  &&  emp!\n");
  // An empty list leaves out the opening bracket but still writes the suffix.
  EXPECT_EQ(targets(nullptr, 1), "!\n");
  AssertionListFree(list);
}

// The group grows between checks to reach each shape: no binder gives a Unit placeholder, one
// gives a plain parameter, and three give pairs nested to the right, with the product type in the
// same order.
TEST_F(LeanAssertionsTest, ParamTuples) {
  BinderGroup group;
  BinderGroupInit(&group);
  auto tuple = [&]() { return Text([&](FILE *f) { LeanPrintParamTuple(&group, &env, map, f); }); };
  EXPECT_EQ(tuple(), "(_ : Unit)");
  BinderGroupAddTerm(&group, Named("a"), "a", CZ());
  EXPECT_EQ(tuple(), "(a : Int)");
  BinderGroupAddTerm(&group, Named("b"), "b", CList(CZ()));
  BinderGroupAddTerm(&group, Named("c"), "c", CZ());
  EXPECT_EQ(tuple(), "((a, (b, c)) : Int × (List Int) × Int)");
  // Starting at index 1 skips a, so the pattern covers b and c only.
  EXPECT_EQ(Text([&](FILE *f) { LeanPrintTuplePattern(&group, 1, &env, map, f); }), "(b, c)");
  BinderGroupFree(&group);
}

TEST(LeanWriteStringLiteral, Escapes) {
  struct Row {
    const char *text;
    const char *want;
  };
  const Row rows[] = {
      {"S", "\"S\""},
      {"a\tb", "\"a\\tb\""},
      {"a\nb", "\"a\\nb\""},
      {"a\rb", "\"a\\rb\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"\x01", "\"\\u0001\""},
      {"\x1f", "\"\\u001f\""},
      {"\x7f", "\"\\u007f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"", "\"\""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.want);
    EXPECT_EQ(PrintedText([&](FILE *f) { LeanWriteStringLiteral(row.text, f); }), row.want);
  }
  // A null pointer is written like the empty string, as two quotes.
  EXPECT_EQ(PrintedText([](FILE *f) { LeanWriteStringLiteral(nullptr, f); }), "\"\"");
}

// Each basic kind is checked under both architecture widths. Only long and unsigned long differ,
// being I32 at 32 bits and I64 at 64; long long is I64 in both columns. Composite types follow
// once the width is reset.
TEST_F(LeanAssertionsTest, CSignatures) {
  struct Row {
    int32_t kind;
    const char *want32;
    const char *want64;
  };
  const Row rows[] = {
      {CTYPE_VOID, "(CT_basic CT_void)", "(CT_basic CT_void)"},
      {CTYPE_BOOL, "(CT_basic CT_bool)", "(CT_basic CT_bool)"},
      {CTYPE_CHAR, "(CT_basic (CT_int Signed I8))", "(CT_basic (CT_int Signed I8))"},
      {CTYPE_UCHAR, "(CT_basic (CT_int Unsigned I8))", "(CT_basic (CT_int Unsigned I8))"},
      {CTYPE_SHORT, "(CT_basic (CT_int Signed I16))", "(CT_basic (CT_int Signed I16))"},
      {CTYPE_USHORT, "(CT_basic (CT_int Unsigned I16))", "(CT_basic (CT_int Unsigned I16))"},
      {CTYPE_INT, "(CT_basic (CT_int Signed I32))", "(CT_basic (CT_int Signed I32))"},
      {CTYPE_UINT, "(CT_basic (CT_int Unsigned I32))", "(CT_basic (CT_int Unsigned I32))"},
      {CTYPE_LONG, "(CT_basic (CT_int Signed I32))", "(CT_basic (CT_int Signed I64))"},
      {CTYPE_ULONG, "(CT_basic (CT_int Unsigned I32))", "(CT_basic (CT_int Unsigned I64))"},
      {CTYPE_LONGLONG, "(CT_basic (CT_int Signed I64))", "(CT_basic (CT_int Signed I64))"},
      {CTYPE_ULONGLONG, "(CT_basic (CT_int Unsigned I64))", "(CT_basic (CT_int Unsigned I64))"},
      {CTYPE_INT128, "(CT_basic (CT_int Signed I128))", "(CT_basic (CT_int Signed I128))"},
      {CTYPE_UINT128, "(CT_basic (CT_int Unsigned I128))", "(CT_basic (CT_int Unsigned I128))"},
      {CTYPE_FLOAT, "(CT_basic CT_float)", "(CT_basic CT_float)"},
      {CTYPE_DOUBLE, "(CT_basic CT_double)", "(CT_basic CT_double)"},
      {CTYPE_LONGDOUBLE, "(CT_basic CT_long_double)", "(CT_basic CT_long_double)"},
  };
  // Takes a reference before printing and gives it back afterwards, so types built inside an
  // expectation need no clean-up of their own.
  auto sig = [&](CType *type) {
    type->references++;
    std::string s = Text([&](FILE *f) { LeanPrintCSignature(type, &env, f); });
    CTypeRelease(type);
    return s;
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.want64);
    // The width is a process-wide setting read while printing, so it must be set before each call
    // to sig.
    ParasArch = 32;
    EXPECT_EQ(sig(CTypeBasic(static_cast<CTypeBasicKind>(row.kind))), row.want32);
    ParasArch = 64;
    EXPECT_EQ(sig(CTypeBasic(static_cast<CTypeBasicKind>(row.kind))), row.want64);
  }
  // Puts the settings back so that the 64 left by the last row does not reach later checks.
  ParasReset();
  EXPECT_EQ(sig(CTypePointer(CTypeBasic(CTYPE_CHAR))),
            "(CT_pointer (CT_basic (CT_int Signed I8)))");
  EXPECT_EQ(sig(CTypeArray(CTypeBasic(CTYPE_INT), 10)),
            "(CT_array (CT_basic (CT_int Signed I32)) (some 10))");
  EXPECT_EQ(
      sig(CTypeFunction(
          CTypeBasic(CTYPE_VOID),
          CTypeListCons(CTypeBasic(CTYPE_INT), CTypeListCons(CTypeBasic(CTYPE_FLOAT), nullptr)))),
      "(CT_function (CT_basic CT_void) [(CT_basic (CT_int Signed I32)), (CT_basic CT_float)])");
  // A null parameter list stands for no parameters and prints as an empty list.
  EXPECT_EQ(sig(CTypeFunction(CTypeBasic(CTYPE_INT), nullptr)),
            "(CT_function (CT_basic (CT_int Signed I32)) [])");
  RecordInfo *s = EnvNewStructRecord("S", &env);
  EXPECT_EQ(sig(CTypeStruct(s)), "(CT_struct (CTN_named \"S\") 0)");
  // A quote inside a tag must be escaped, since the name is written as a Lean string literal.
  RecordInfo *quoted = EnvNewStructRecord("a\"b", &env);
  EXPECT_EQ(sig(CTypeStruct(quoted)), "(CT_struct (CTN_named \"a\\\"b\") 0)");
  // Both unions carry the same placeholder name, so the signature tells them apart by number: the
  // first created is 0, the second 1.
  RecordInfo *u1 = EnvNewAnonymousUnion("<anonymous union>", &env.tables);
  RecordInfo *u2 = EnvNewAnonymousUnion("<anonymous union>", &env.tables);
  EXPECT_EQ(sig(CTypeUnion(u1)), "(CT_union (CTN_unnamed 0) 0)");
  EXPECT_EQ(sig(CTypeUnion(u2)), "(CT_union (CTN_unnamed 1) 0)");
  EnumInfo *e = EnvNewEnumTag("E", &env);
  EXPECT_EQ(sig(CTypeEnum(e)), "(CT_enum (CTN_named \"E\") 0)");
  // The alias disappears from the signature: a pointer to myint prints as a pointer to the
  // unsigned int behind it.
  TypeAliasInfo *alias = EnvAddTypeAlias(xstrdup("myint"), CTypeBasic(CTYPE_UINT), &env);
  EXPECT_EQ(sig(CTypePointer(CTypeAlias(alias))), "(CT_pointer (CT_basic (CT_int Unsigned I32)))");
}

// Each case damages one input and expects a fatal error with the given message. The type is built
// inside the lambda, so the damaged object stays local to that case.
TEST_F(LeanAssertionsDeathTest, CSignatureFailures) {
  // No stream is passed either, so the missing type has to be noticed before anything is written.
  ExpectSymexecFatal([&] { LeanPrintCSignature(nullptr, &env, nullptr); },
                     "missing C signature type");
  ExpectSymexecFatal(
      [&] {
        CType *type = CTypeBasic(CTYPE_INT);
        // Overwrites the kind of a valid type with a number the printer has no text for; the
        // message repeats that number.
        type->basic.kind = static_cast<CTypeBasicKind>(17);
        LeanPrintCSignature(type, &env, stdout);
      },
      "Lean shallow signature lacks C basic type 17");
  ExpectSymexecFatal(
      [&] {
        CType *type = CTypeBasic(CTYPE_INT);
        type->tag = static_cast<CTypeTag>(9);
        LeanPrintCSignature(type, &env, stdout);
      },
      "unsupported Lean C signature type");
  // A struct type without its record fails with the same message as a null type.
  ExpectSymexecFatal([&] { LeanPrintCSignature(CTypeStruct(nullptr), &env, stdout); },
                     "missing C signature type");
}

// A function without parameters and result, embedded through a pointer v.
TEST_F(LeanAssertionsTest, EmbeddedSpecificationWithoutParameters) {
  // Width and byte order are set before printing, and the expected text then uses the names in
  // Snaive_C_Rules64. EmbeddedPredicates, which sets neither, expects naive_C_Rules.
  ParasArch = 64;
  ParasEndian = "little";
  func_info *f0 = Function("f0", nullptr, CTypeBasic(CTYPE_VOID), EmptySpec("spec"));
  // Registered at once, so TearDown frees the specification even when an expectation below fails.
  functions_.push_back(f0);
  Assertion *a = AssertionNew();
  // Ties the specification of f0 to the pointer value v. The text names v, not f0, and both the
  // parameter tuple and the result binder fall back to Unit.
  FPSpecListAppend(CreateFPSpec(N("v"), f0), a->fp_spec_list);
  EXPECT_EQ(A(a, 1),
            "<(  TT && emp  &&\n"
            "(Snaive_C_Rules64.func_ptr_spec v (fun F =>\n"
            "Snaive_C_Rules64.HoareFun ([], (CT_basic CT_void))\n"
            "(fun (_ : Unit) =>\n"
            "  (TT && emp ))\n"
            "(fun (_ : Unit) (_ : Unit) =>\n"
            "  (TT && emp )) F)))>");
  AssertionFree(a);
  ParasReset();
}

// A function-pointer constant of a specification (an FP_SPEC_PRED over the
// FpSpec constant) embeds that specification at the function's address; any
// other predicate is written as an application.
TEST_F(LeanAssertionsTest, EmbeddedPredicates) {
  func_info *f0 = Function("f0", nullptr, CTypeBasic(CTYPE_VOID), EmptySpec("spec"));
  functions_.push_back(f0);
  // Must come before fp_spec_id is read below, since the predicate is built from that id and the
  // printer has to find the specification through it.
  EnvRegisterFnPtrSpec(f0, f0->specs, &env);
  Assertion *a = AssertionNew();
  FPSpecListAppend(
      CreateFPSpecPred(static_cast<int32_t>(f0->specs->fp_spec_id), PolyTypeListNew(), List({})),
      a->fp_spec_list);
  // Q has no specification behind it, so it becomes an application with each argument in
  // parentheses: Q (a) (2).
  FPSpecListAppend(CreateFPSpecPred(Named("Q"), PolyTypeListNew(), List({N("a"), C(2)})),
                   a->fp_spec_list);
  BinderGroupAddTerm(&a->exist_list, Named("a"), "a", CZ());
  // The zero flag affects only the outer assertion, which starts with a plain TT. The embedded
  // Require and Ensure keep "TT && emp".
  EXPECT_EQ(A(a, 0),
            "  <EX a : Int,\n(  TT  &&\n"
            "(naive_C_Rules.func_ptr_spec ( &( \"f0\" ) ) (fun F =>\n"
            "naive_C_Rules.HoareFun ([], (CT_basic CT_void))\n"
            "(fun (_ : Unit) =>\n"
            "  (TT && emp ))\n"
            "(fun (_ : Unit) (_ : Unit) =>\n"
            "  (TT && emp )) F)) &&\n"
            "(Q (a) (2)))>");
  AssertionFree(a);
}

// The first case withholds the second argument from the embedded printer. The second goes through
// a whole assertion whose entry has an unknown kind, which gives a different message.
TEST_F(LeanAssertionsDeathTest, EmbeddedSpecificationFailures) {
  func_info *f0 = Function("f0", nullptr, CTypeBasic(CTYPE_VOID), EmptySpec("spec"));
  functions_.push_back(f0);
  ExpectSymexecFatal(
      [&] {
        FPSpec *spec = CreateFPSpec(N("v"), f0);
        LeanPrintEmbeddedFuncSpec(spec, nullptr, &env, map, stdout);
      },
      "malformed Lean embedded function specification");
  ExpectSymexecFatal(
      [&] {
        Assertion *a = AssertionNew();
        FPSpec *spec = CreateFPSpec(N("v"), f0);
        spec->kind = 7;
        FPSpecListAppend(spec, a->fp_spec_list);
        LeanPrintAssertion(a, 1, "", "", &env, map, nullptr, 1);
      },
      "malformed Lean embedded specification");
}

TEST_F(LeanAssertionsTest, DefaultValueBindersAndHypotheses) {
  RecordInfo *record = EnvNewStructRecord("point", &env);
  uint32_t point = static_cast<uint32_t>(EnvRecordAtype(record, &env)->id);
  // The record type occurs twice on purpose: three entries lead to just two binders, because equal
  // types share one default value.
  PolyTypeList *types = Types({TVar(point), TListOf(TZ()), TVar(point)});
  // Default names are assigned first and looked up by the printers below. The first type gets
  // __default, the list type __default_2, and the repeated type adds no name.
  for (PolyTypeListNode *n = types->head; n != nullptr; n = n->next) {
    PrintNameMapPrepareDefaultValueName(map, n->type);
  }
  EXPECT_EQ(Text([&](FILE *f) {
              // Each call receives its own deep copy, while the original list stays here and is
              // freed once below.
              LeanPrintDefaultValueBinders(PolyTypeListDeepCopy(types), 0, &env, map, f);
            }),
            "forall (__default : Recordpoint),\nforall (__default_2 : (List Int)),\n");
  EXPECT_EQ(Text([&](FILE *f) {
              // The flag set to 1 switches from forall to indented EX binders; names and types
              // stay the same.
              LeanPrintDefaultValueBinders(PolyTypeListDeepCopy(types), 1, &env, map, f);
            }),
            "  EX __default : Recordpoint,\n  EX __default_2 : (List Int),\n");
  PolyTypeListFree(types);
  // Occupies the name PreH1, so the first hypothesis has to become PreH1_2. The second still gets
  // PreH2, because the number follows the position.
  Named("PreH1");
  PropList *props = PropListPrepend(Eq(N("a"), C(1)), PropListPrepend(PropNewTrue(), nullptr));
  EXPECT_EQ(Text([&](FILE *f) { LeanPrintHypotheses(props, &env, map, f); }),
            "(PreH1_2 : (a = 1)) (PreH2 : True) ");
  // Hypothesis names are reserved only for the duration of the call, so PreH1_2 is free again
  // afterwards.
  EXPECT_FALSE(PrintNameMapIsUsed(map, "PreH1_2"));
  PropListFree(props);
}

// Follows one entailment through its stages: build the source, set up the context, print the
// preamble, detach the propositions, then print what is left of the source. The later stages rely
// on names chosen during set-up, so the order matters.
TEST_F(LeanAssertionsTest, ContextPreamble) {
  RecordInfo *record = EnvNewStructRecord("point", &env);
  uint32_t point = static_cast<uint32_t>(EnvRecordAtype(record, &env)->id);
  int32_t pts = TypedVar("pts", CList(CoreTypeNewFreeRef(point)));
  int32_t qs = TypedVar("qs", CList(CoreTypeNewFreeRef(point)));
  int32_t ls = TypedVar("ls", CList(CList(CZ())));
  // Named like a hypothesis to force a clash; the first proposition must then appear as PreH1_2.
  int32_t pre = TypedVar("PreH1", CZ());
  Assertion *source = AssertionNew();
  BinderGroupAddTerm(&source->context_binders, pts, "pts", CList(CoreTypeNewFreeRef(point)));
  BinderGroupAddTerm(&source->context_binders, qs, "qs", CList(CoreTypeNewFreeRef(point)));
  BinderGroupAddTerm(&source->context_binders, ls, "ls", CList(CList(CZ())));
  BinderGroupAddTerm(&source->context_binders, pre, "PreH1", CZ());
  AssertionAddProp(source, Eq(ExprValNewVar(pre), C(1)));
  // Indexing a list of records needs a default element. pts and qs have the same element type, so
  // both lookups share __default.
  AssertionAddProp(source, PropNewCompare(PROP_EQ, ExprValNewIndex(ExprValNewVar(pts), C(0)),
                                          ExprValNewIndex(ExprValNewVar(qs), C(1))));
  // The inner lookup yields a list and uses __default_2. The outer one yields an Int, whose
  // default is written directly as (0 : Int) and needs no binder.
  AssertionAddSep(source,
                  SepNewDataAt(C(8), NimbratypeInt(0),
                               ExprValNewIndex(ExprValNewIndex(ExprValNewVar(ls), C(0)), C(2))));
  // The target is a separate copy, so source and targets can be freed independently at the end.
  AssertionList *targets = AssertionListPrepend(AssertionDeepCopy(source), nullptr);
  PrintNameMap *outer = PrintNameMapNew(&env);
  EntailmentContext ctx;
  EntailmentContextInit(&ctx, source, targets, 0, outer, &env);
  std::string preamble = Text([&](FILE *f) { LeanPrintContextPreamble(&ctx, ctx.map, &env, f); });
  EXPECT_EQ(preamble,
            "forall (pts : (List Recordpoint)) (qs : (List Recordpoint)) (ls : (List (List Int))) "
            "(PreH1 : Int) ,\n"
            "forall (__default : Recordpoint),\n"
            "forall (__default_2 : (List Int)),\n"
            "forall (PreH1_2 : (PreH1 = 1)) (PreH2 : ((Znth (0 : Int) pts __default) = (Znth 1 qs "
            "__default))) ,\n");
  // The propositions have already been printed as hypotheses. Detaching them leaves only the heap
  // cell, so the expected text has no quoted proposition.
  EntailmentContextDetachProps(&ctx);
  EXPECT_EQ(
      Text([&](FILE *f) { LeanPrintAssertion(ctx.source, 1, "", "\n", &env, ctx.map, f, 1); }),
      "  ((8) # Int |-> ((Znth 2 (Znth (0 : Int) ls __default_2) (0 : Int))))\n");
  // The context goes first, ahead of the map, targets and source it was initialised with.
  EntailmentContextFree(&ctx);
  PrintNameMapFree(outer);
  AssertionListFree(targets);
  AssertionFree(source);
}

}  // namespace
