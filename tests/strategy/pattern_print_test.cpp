// The Coq and Lean text of rule patterns: one table of (pattern, Coq text,
// Lean text), the storage-type rows, the group lists, and every failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assertions/mapping.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "leanprint/LeanStrategyFiles.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/prelude.h"
#include "semantics/renaming.h"
#include "strategy/pattern.h"
#include "strategy/pattern_print.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"
#include "tests/strategy/rule_builder.h"

namespace {

std::string Own(char *text) {
  std::string s = text != nullptr ? text : "<none>";
  free(text);
  return s;
}

PatternPolyType *Const(const char *name) { return PatternPolyTypeConst(S(name)); }
// Conses from the last argument to the first, so the list keeps the order of the vector. For {Z,
// String} it puts String on null and then Z in front, and the product row prints Z before String.
PatternPolyType *App(const char *name, std::vector<PatternPolyType *> args) {
  PatternPolyTypeList *list = nullptr;
  for (auto it = args.rbegin(); it != args.rend(); ++it) list = PatternPolyTypeListCons(*it, list);
  return PatternPolyTypeApp(S(name), list);
}
// Builds from the back for the same reason as App. An empty vector gives a null list.
PatternExprList *Args(std::vector<PatternExpr *> args) {
  PatternExprList *list = nullptr;
  for (auto it = args.rbegin(); it != args.rend(); ++it) list = PatternExprListCons(*it, list);
  return list;
}
// Makes a new storage type on each call, so a test that overwrites its kind afterwards changes no
// other pattern.
PatternStoreCType *Concrete(StoreCTypeKind kind) {
  return PatternStoreCTypeOfStoreCType(StoreCTypeNew(kind));
}

// The environment of the tests: the built-in one, a struct and a marked name.
class PatternPrintTest : public testing::Test {
 public:
  void SetUp() override {
    EnvInitBuiltin(&env);
    // A marked name prints in Coq without its type arguments and without the at sign: marked_list
    // over Z gives (marked_list), while the unmarked list gives (@list Z). Lean prints the
    // arguments for both.
    EnvAddMarkedName("marked_list", &env);
    pair = EnvNewStructRecord("pair", &env);
    types = charMappingNew(1);
    // Declared types of the pattern variables, which the index printer needs to choose the default
    // element of Znth. l is a list of Z, rs a list of records, and n is deliberately no list, so
    // that indexing it takes the failure path.
    charMappingInsert("l", mappingValueOfPatternPolyType(App("list", {Const("Z")}), 1), types);
    charMappingInsert("rs", mappingValueOfPatternPolyType(App("list", {Const("Rpair")}), 1), types);
    charMappingInsert("n", mappingValueOfPatternPolyType(Const("Z"), 1), types);
    // Must come before any Lean printing that needs the installed names: without them, printing a
    // string literal ends in a fatal error, as the last test shows.
    LeanStrategyNamesInstall();
  }
  void TearDown() override {
    charMappingFree(types);
    EnvFree(&env);
  }
  // Consumes the pattern: it is printed and then freed. A caller that wants both languages has to
  // build the pattern again, which is why the rows hold factories and not patterns.
  std::string Coq(PatternExpr *e) {
    std::string s = Own(PatternExprToString(e, types, &env));
    finiPatternExpr(e);
    return s;
  }
  std::string Lean(PatternExpr *e) {
    std::string s = Own(PatternExprToLeanString(e, types, &env));
    finiPatternExpr(e);
    return s;
  }
  // The row helpers are free functions that reach env and types through a fixture pointer, so
  // these members have to be public.
  SymbolEnv env;
  RecordInfo *pair = nullptr;
  charMapping *types = nullptr;
};

// A row builds its pattern twice (once per language).
struct Row {
  const char *name;
  // Receives the running fixture and the language flag, so the table can be built without tying a
  // row to a particular printer or environment.
  std::function<std::string(PatternPrintTest *, bool lean)> text;
  const char *coq;
  const char *lean;
};

std::function<std::string(PatternPrintTest *, bool)> Expr(std::function<PatternExpr *()> make) {
  // Captures the factory by value because the returned function outlives this call; a reference to
  // the parameter would dangle by the time a row runs.
  return [make](PatternPrintTest *t, bool lean) { return lean ? t->Lean(make()) : t->Coq(make()); };
}

std::function<std::string(PatternPrintTest *, bool)> PropOf(std::function<PatternProp *()> make) {
  return [make](PatternPrintTest *t, bool lean) {
    PatternProp *p = make();
    // The proposition printers write to a stream instead of returning a string, so their output is
    // captured as text. Capturing p by reference is fine here, since printing is over before p is
    // freed.
    std::string s = PrintedText([&](FILE *out) {
      if (lean) {
        printPatternPropLean(p, out, t->types, &t->env);
      } else {
        printPatternProp(p, out, t->types, &t->env);
      }
    });
    finiPatternProp(p);
    return s;
  };
}

std::function<std::string(PatternPrintTest *, bool)> SepOf(std::function<PatternSep *()> make) {
  return [make](PatternPrintTest *t, bool lean) {
    // The Lean printer takes a whole list and the Coq printer a single item. Wrapping the item in
    // a list of one serves both, and freeing the list is then the only cleanup, whichever branch
    // ran.
    PatternSepList *group = PatternSepListCons(make(), nullptr);
    std::string s = PrintedText([&](FILE *out) {
      if (lean) {
        printPatternSepLean(group, out, 1, t->types, &t->env);
      } else {
        printPatternSep(group->head, out, t->types, &t->env);
      }
    });
    finiPatternSepList(group);
    return s;
  };
}

// Type printing needs only the environment, so the map of declared variable types is not passed
// on.
std::function<std::string(PatternPrintTest *, bool)> TypeOf(std::function<PatternPolyType *()> make) {
  return [make](PatternPrintTest *t, bool lean) {
    PatternPolyType *type = make();
    std::string s = Own(lean ? PatternPolyTypeToLeanString(type, &t->env) : PatternPolyTypeToString(type, &t->env));
    finiPatternPolyType(type);
    return s;
  };
}

// The operator is a bare number, fixed by the rows from Plus to ShiftRight: 0 to 4 are plus,
// minus, times, divide and remainder, 5 to 7 the bitwise and, or and xor, 8 and 9 the left and
// right shifts. The values -1 and 10 lie just outside and are used by the failure table.
PatternExpr *Bin(int32_t op) { return PatternExprBinop(op, PV("a"), PV("b")); }

TEST_F(PatternPrintTest, CoqAndLeanText) {
  // The index rows show how the default element follows from the declared list: over Z it is 0,
  // over Rpair it is inhabitant in Coq and __default_Rpair in Lean. The sizeof rows show that an
  // array multiplies its length by the element size, 4 chars giving (4 * sizeof(CHAR)), while void
  // prints as 1. Expected strings are compared exactly, spaces included, such as the two spaces
  // before the 0 in the first Coq text.
  const std::vector<Row> rows = {
      {"ListOfZ", Expr([] { return PatternExprIndex(PV("l"), PV("i")); }), "(Znth i l  0)",
       "(Znth i l (0 : Int))"},
      {"ListOfRecords", Expr([] { return PatternExprIndex(PV("rs"), PV("i")); }), "(Znth i rs inhabitant)",
       "(Znth i rs __default_Rpair)"},
      {"DupDataAtError",
       PropOf([] { return PatternPropPred(S("dup_data_at_error"), nullptr, Args({PV("p")})); }),
       "(dup_data_at_error p)", "(dup_data_at_error KytContext.rules p)"},
      {"NotEqual", PropOf([] { return PatternPropCompare(5, PV("x"), PV("y")); }), "(x <> y)",
       "(Not (x = y))"},
      {"UnmarkedConstructor", TypeOf([] { return App("list", {Const("Z")}); }), "(@list Z)", "(@List Int)"},
      {"MarkedConstructor", TypeOf([] { return App("marked_list", {Const("Z")}); }), "(marked_list)",
       "(@marked_list Int)"},
      {"Product", TypeOf([] { return App("prod", {Const("Z"), Const("String")}); }), "(Z * string)",
       "(@Prod Int Nimbra.SL.StringLib.CoqString)"},
      {"Arrow", TypeOf([] { return PatternPolyTypeArrow(PatternPolyTypeVar(S("A")), Const("Prop")); }),
       "(A -> Prop)", "(A -> Prop)"},
      {"IndexedOverVariable", TypeOf([] { return ValueOf("ty"); }), "(front_end_type_value ty)", "Int"},
      {"I32Cell", SepOf([] { return PatternSepDataAt(PV("p"), Concrete(SCT_I32), PV("v")); }),
       "(poly_store FET_int p v)", "(p # INT |-> (v))"},
      {"VariableCell", SepOf([] { return PatternSepDataAt(PV("p"), StoreVar("ty", 1), PV("v")); }),
       "(poly_store ty p v)", "(p # ty |-> (v))"},
      {"UndefCell", SepOf([] { return PatternSepUndefDataAt(PV("p"), Concrete(SCT_PTR)); }),
       "(poly_undef_store FET_ptr p)", "(p # PTR |->_)"},
      {"Plus", Expr([] { return Bin(0); }), "(a + b)", "(a + b)"},
      {"Minus", Expr([] { return Bin(1); }), "(a - b)", "(a - b)"},
      {"Times", Expr([] { return Bin(2); }), "(a * b)", "(a * b)"},
      // Truncating division, the operator the solver rewrites with.
      {"Divide", Expr([] { return Bin(3); }), "(a ÷ b)", "(Z.quot a b)"},
      {"Remainder", Expr([] { return Bin(4); }), "(a % b)", "(Z.rem a b)"},
      {"And", Expr([] { return Bin(5); }), "(Z.land a b)", "(Z.land a b)"},
      {"Or", Expr([] { return Bin(6); }), "(Z.lor a b)", "(Z.lor a b)"},
      {"Xor", Expr([] { return Bin(7); }), "(Z.lxor a b)", "(Z.lxor a b)"},
      {"ShiftLeft", Expr([] { return Bin(8); }), "(Z.shiftl a b)", "(Z.shiftl a b)"},
      {"ShiftRight", Expr([] { return Bin(9); }), "(Z.shiftr a b)", "(Z.shiftr a b)"},
      {"Negate", Expr([] { return PatternExprUnop(0, PV("a")); }), "(- a)", "(-a)"},
      {"BitNot", Expr([] { return PatternExprUnop(1, PV("a")); }), "(Z.lnot a)", "(Z.lnot a)"},
      {"LogicalNot", Expr([] { return PatternExprUnop(2, PV("a")); }), "(ZNotBool a)", "(ZNotBool a)"},
      {"Constant", Expr([] { return PatternExprConst(42); }), "42", "(42 : Int)"},
      {"GlobalAddress", Expr([] { return PatternExprName(S("g")); }), " &(\"g\") ", " &(\"g\") "},
      {"String", Expr([] { return PatternExprString(S("hi")); }), "\"hi\"", "(Nimbra.SL.StringLib.CoqString.ofString \"hi\")"},
      {"FieldAddress", Expr([] { return PatternExprFieldAddr(PV("p"), S("pair"), S("fst")); }),
       "&( ((p)) # \"pair\" ->ₛ \"fst\")", "&( ((p)) # \"pair\" ->ₛ \"fst\")"},
      {"ApplicationWithTypes",
       Expr([] { return PatternExprApp(S("cons"), PatternPolyTypeListCons(Const("String"), nullptr),
                                       Args({PV("s"), PV("t")})); }),
       "(@cons string s t)", "(@List.cons Nimbra.SL.StringLib.CoqString s t)"},
      {"ApplicationWithoutTypes", Expr([] { return PatternExprApp(S("f"), nullptr, Args({PV("x")})); }),
       "(f x)", "(f x)"},
      {"VariableApplication", Expr([] { return PatternExprVarApp(S("F"), Args({PV("x"), PV("y")})); }),
       "(F x y)", "(F x y)"},
      {"SizeofVariable", Expr([] { return PatternExprSizeof(StoreVar("ty", 1)); }),
       "(sizeof_front_end_type ty)", "(CNotationContext.sizeof_front_end_type ty)"},
      {"SizeofArrayOfLengthVariable",
       Expr([] { return PatternExprSizeof(PatternStoreCTypeArrayVarLen(Concrete(SCT_I32), S("n"))); }),
       "(n * sizeof(INT))", "((CNotationContext.sizeof_front_end_type FET_int) * n)"},
      {"SizeofArrayOfLength",
       Expr([] { return PatternExprSizeof(PatternStoreCTypeArray(Concrete(SCT_I8), 4)); }),
       "(4 * sizeof(CHAR))", "((CNotationContext.sizeof_front_end_type FET_char) * (4 : Int))"},
      {"SizeofVoid", Expr([] { return PatternExprSizeof(Concrete(SCT_VOID)); }), "1", "1"},
      {"PointerOffset", Expr([] { return PatternExprPointerOffset(PV("p"), PV("i"), Concrete(SCT_I16)); }),
       "(p + (i * sizeof(SHORT)))", "(p + i * (CNotationContext.sizeof_front_end_type FET_short))"},
      {"PropNegation", PropOf([] { return PatternPropUnary(0, PatternPropTrue()); }), "~True", "(Not True)"},
      {"Conjunction", PropOf([] { return PatternPropBinary(0, PatternPropTrue(), PatternPropFalse()); }),
       "(True /\\ False)", "(And True False)"},
      {"Disjunction", PropOf([] { return PatternPropBinary(1, PatternPropTrue(), PatternPropFalse()); }),
       "(True \\/ False)", "(Or True False)"},
      {"Implication", PropOf([] { return PatternPropBinary(2, PatternPropTrue(), PatternPropFalse()); }),
       "(True -> False)", "(True -> False)"},
      {"Equivalence", PropOf([] { return PatternPropBinary(3, PatternPropTrue(), PatternPropFalse()); }),
       "(True <-> False)", "(Iff True False)"},
      {"LessOrEqual", PropOf([] { return PatternPropCompare(0, PV("x"), PV("y")); }), "(x <= y)", "(x <= y)"},
      {"GreaterThan", PropOf([] { return PatternPropCompare(3, PV("x"), PV("y")); }), "(x > y)", "(x > y)"},
      {"VariablePredicate", PropOf([] { return PatternPropVarPred(S("P"), Args({PV("x")})); }), "(P x)",
       "(P x)"},
      {"SepPredicate", SepOf([] { return PatternSepPred(S("Invalid_store"), nullptr, Args({PV("p")})); }),
       "(Invalid_store p)", "(Invalid_store KytContext.rules p)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Each call builds, prints and frees its own pattern, so the Coq run cannot influence the Lean
    // run through a shared object.
    EXPECT_EQ(row.text(this, false), row.coq);
    EXPECT_EQ(row.text(this, true), row.lean);
  }
}

TEST_F(PatternPrintTest, StorageTypeRows) {
  // One storage type has up to four spellings, depending on where it is printed: the Coq
  // constructor, the Coq sizeof notation, the name in a Lean cell and the Lean constructor used
  // under sizeof.
  struct StoreRow {
    StoreCTypeKind kind;
    const char *coq;
    const char *coqSizeof;
    const char *leanStore;
    const char *leanSizeof;
  };
  // The Lean cell name is not derived from the constructor by a rule: most kinds have a notation
  // such as INT, the 128-bit integers keep their FET_ name, and the floating kinds are in mixed
  // case. An enum prints as a plain int in all four columns.
  const StoreRow rows[] = {
      {SCT_BOOL, "FET_bool", "sizeof(BOOL)", "BOOL", "FET_bool"},
      {SCT_I8, "FET_char", "sizeof(CHAR)", "CHAR", "FET_char"},
      {SCT_U8, "FET_uchar", "sizeof(UCHAR)", "UCHAR", "FET_uchar"},
      {SCT_I16, "FET_short", "sizeof(SHORT)", "SHORT", "FET_short"},
      {SCT_U16, "FET_ushort", "sizeof(USHORT)", "USHORT", "FET_ushort"},
      {SCT_I32, "FET_int", "sizeof(INT)", "INT", "FET_int"},
      {SCT_U32, "FET_uint", "sizeof(UINT)", "UINT", "FET_uint"},
      {SCT_I64, "FET_int64", "sizeof(INT64)", "INT64", "FET_int64"},
      {SCT_U64, "FET_uint64", "sizeof(UINT64)", "UINT64", "FET_uint64"},
      {SCT_I128, "FET_int128", "sizeof(INT128)", "FET_int128", "FET_int128"},
      {SCT_U128, "FET_uint128", "sizeof(UINT128)", "FET_uint128", "FET_uint128"},
      {SCT_FLOAT, "FET_float", "sizeof(FLOAT)", "Float", "FET_float"},
      {SCT_DOUBLE, "FET_double", "sizeof(DOUBLE)", "Double", "FET_double"},
      {SCT_LONGDOUBLE, "FET_long_double", "sizeof(LONGDOUBLE)", "LongDouble", "FET_long_double"},
      {SCT_PTR, "FET_ptr", "sizeof(PTR)", "PTR", "FET_ptr"},
      {SCT_ENUM, "FET_int", "sizeof(INT)", "INT", "FET_int"},
  };
  for (const StoreRow &row : rows) {
    SCOPED_TRACE(row.coq);
    // One pattern goes through five prints before it is freed, so the printers must neither
    // consume nor change their argument.
    PatternStoreCType *type = Concrete(row.kind);
    EXPECT_EQ(Own(PatternStoreCTypeToString(type, &env)), row.coq);
    EXPECT_EQ(Own(PatternSizeofToString(type, &env)), row.coqSizeof);
    // The last argument selects the spelling: 0 gives the name used in a cell and 1 the
    // constructor used under sizeof. For a 32-bit int these are INT and FET_int.
    EXPECT_EQ(Own(PatternStoreCTypeToLeanString(type, &env, 0)), row.leanStore);
    EXPECT_EQ(Own(PatternStoreCTypeToLeanString(type, &env, 1)), row.leanSizeof);
    EXPECT_EQ(Own(PatternSizeofToLeanString(type, &env)),
              std::string("(CNotationContext.sizeof_front_end_type ") + row.leanSizeof + ")");
    finiPatternStoreCType(type);
  }
  // Records print through their display name, resolved by id or kept by name.
  StoreCType *byId = StoreCTypeNew(SCT_STRUCT);
  // A record with a valid id is looked up in the environment, so no name has to be set on the
  // storage type itself.
  byId->record.id = pair->id;
  PatternStoreCType *record = PatternStoreCTypeOfStoreCType(byId);
  // The expected name comes from RecordDisplayName, so this part checks the text around the name
  // without fixing how the name itself is spelled.
  std::string display = Own(RecordDisplayName(pair, &env));
  EXPECT_EQ(Own(PatternStoreCTypeToString(record, &env)), "(FET_alias (\"" + display + "\"))");
  EXPECT_EQ(Own(PatternSizeofToString(record, &env)),
            "(sizeof_front_end_type (FET_alias (\"" + display + "\")))");
  EXPECT_EQ(Own(PatternStoreCTypeToLeanString(record, &env, 0)), "(FET_struct \"" + display + "\")");
  finiPatternStoreCType(record);
  StoreCType *byName = StoreCTypeNew(SCT_UNION);
  // An id of -1 marks a record that was never resolved, and the printer falls back to the stored
  // name. As nothing has to be looked up, a null environment is enough below.
  byName->record.id = -1;
  byName->record.name = S("u");
  PatternStoreCType *named = PatternStoreCTypeOfStoreCType(byName);
  // Coq wraps structs and unions alike in FET_alias, whereas Lean tells them apart as FET_struct
  // and FET_union.
  EXPECT_EQ(Own(PatternStoreCTypeToString(named, nullptr)), "(FET_alias (\"u\"))");
  EXPECT_EQ(Own(PatternStoreCTypeToLeanString(named, nullptr, 1)), "(FET_union \"u\")");
  finiPatternStoreCType(named);
  // A type variable is its name; no type has no Lean text.
  PatternStoreCType *var = StoreVar("ty", 1);
  EXPECT_EQ(Own(PatternStoreCTypeToString(var, &env)), "ty");
  EXPECT_EQ(Own(PatternStoreCTypeToLeanString(var, &env, 0)), "ty");
  finiPatternStoreCType(var);
  EXPECT_EQ(Own(PatternStoreCTypeToLeanString(nullptr, &env, 0)), "<none>");
}

TEST_F(PatternPrintTest, GroupsAndGroupLists) {
  auto eq = [] { return PatternPropCompare(4, PV("x"), PV("y")); };
  PatternPropList *alternatives = PatternPropListCons(eq(), PatternPropListCons(PatternPropTrue(), nullptr));
  // The number after the stream chooses the connective between members: 1 joins them with ||, 0
  // with &&. Each proposition gets its own quotation marks, so the connective stands outside them.
  EXPECT_EQ(PrintedText([&](FILE *out) { printPropGroupCoq(alternatives, out, 1, types, &env); }),
            "“ (x = y) ” || “ True ”");
  EXPECT_EQ(PrintedText([&](FILE *out) { printPropGroupLean(alternatives, out, 0, types, &env); }),
            "“ (x = y) ” && “ True ”");
  // An empty group still has to print something that can stand in a formula: TT for propositions
  // and emp for separation cells, the neutral elements of && and **.
  EXPECT_EQ(PrintedText([&](FILE *out) { printPropGroupCoq(nullptr, out, 1, types, &env); }), "TT");
  EXPECT_EQ(PrintedText([&](FILE *out) { printSepGroupCoq(nullptr, out, 1, types, &env); }), "emp");
  EXPECT_EQ(PrintedText([&](FILE *out) { printPatternSepLean(nullptr, out, 1, types, &env); }), "emp");
  // Empty group lists: the indented head alone.
  EXPECT_EQ(PrintedText([&](FILE *out) { printPropGroupListCoq(nullptr, out, 2, types, &env); }), "    TT");
  EXPECT_EQ(PrintedText([&](FILE *out) { printSepGroupListCoq(nullptr, out, 1, types, &env); }), "  emp");
  // Groups are put in front and print in the order they were added.
  PatternPropGroupList *groups = PatternPropGroupListCons(0, alternatives, nullptr);
  groups = PatternPropGroupListCons(1, PatternPropListCons(PatternPropFalse(), nullptr), groups);
  // One indent level is two spaces, put before the head and before each group. The group with
  // False was consed on last, yet it prints last, so the printer has to walk the list from its far
  // end.
  EXPECT_EQ(PrintedText([&](FILE *out) { printPropGroupListCoq(groups, out, 1, types, &env); }),
            "  TT &&\n  (“ (x = y) ” && “ True ”) &&\n  (“ False ”)");
  EXPECT_EQ(PrintedText([&](FILE *out) { printPropGroupListLean(groups, out, 0, types, &env); }),
            "TT &&\n(“ (x = y) ” && “ True ”) &&\n(“ False ”)");
  finiPatternPropGroupList(groups);
  // With a single member no connective appears inside the group, so the expected text shows just
  // the emp head, the ** between head and group, and the group's parentheses.
  PatternSepGroupList *seps = PatternSepGroupListCons(
      1, PatternSepListCons(PatternSepUndefDataAt(PV("p"), Concrete(SCT_I32)), nullptr), nullptr);
  EXPECT_EQ(PrintedText([&](FILE *out) { printSepGroupListCoq(seps, out, 1, types, &env); }),
            "  emp **\n  ((poly_undef_store FET_int p))");
  EXPECT_EQ(PrintedText([&](FILE *out) { printSepGroupListLean(seps, out, 1, types, &env); }),
            "  emp **\n  ((p # INT |->_))");
  finiPatternSepGroupList(seps);
  EXPECT_EQ(PrintedText([](FILE *out) { printIndent(3, out); }), "      ");
  // Null streams and patterns write nothing and do not fail.
  printPatternProp(nullptr, stdout, types, &env);
  // Both the cell and the stream are null here, and the next call has a null stream too. A printer
  // that wrote its head before checking the stream would crash on these lines.
  printPatternSep(nullptr, nullptr, types, &env);
  printPropGroupListCoq(nullptr, nullptr, 1, types, &env);
}

TEST_F(PatternPrintTest, WithoutEnvironmentNoRenamingAndNoAt) {
  // The renaming is stored in the environment and applied while printing; the pattern itself keeps
  // the name f. That is why one expression can print as f_renamed with env and as f without it.
  EnvAddStrategyRenaming(S("f"), S("f_renamed"), &env);
  PatternExpr *app = PatternExprApp(S("f"), PatternPolyTypeListCons(Const("Z"), nullptr), Args({PV("x")}));
  EXPECT_EQ(Own(PatternExprToString(app, types, &env)), "(@f_renamed Z x)");
  // Without an environment the type arguments are dropped together with the at sign, so
  // (@f_renamed Z x) shrinks to (f x).
  EXPECT_EQ(Own(PatternExprToString(app, types, nullptr)), "(f x)");
  finiPatternExpr(app);
  PatternPolyType *list = App("list", {Const("Z")});
  // A constructor printed without an environment loses its argument Z as well, the same form a
  // marked name gets.
  EXPECT_EQ(Own(PatternPolyTypeToString(list, nullptr)), "(list)");
  finiPatternPolyType(list);
}

// A fatal path: status 1, the exact message and the symexec kind.
void ExpectFatal(const std::function<void()> &body, const std::string &message) {
  ChildResult r = RunPlainInChild([&] {
    // The hook is set inside the child, so the test process keeps its own. It prints the error
    // kind, which makes the kind visible in the captured text.
    SetFatalErrorHook([](int32_t kind) { fprintf(stderr, "kind %d\n", kind); });
    body();
  });
  EXPECT_EQ(r.exitCode, 1);
  // The comparison covers the whole stderr, so it also fixes the order: the message is written
  // first and the hook runs afterwards, before the process exits.
  EXPECT_EQ(r.err, "fatal error: " + message + "\nkind " + std::to_string(DIAG_SYMEXEC) + "\n");
}

TEST_F(PatternPrintTest, FailuresAreSymexecErrors) {
  // Local copies of the pointers let the rows capture them by value with [=]; the bodies then use
  // e and t without going through the fixture.
  SymbolEnv *e = &env;
  charMapping *t = types;
  struct Fail {
    // Holds the bare message; ExpectFatal adds the prefix and the line with the kind.
    const char *message;
    std::function<void()> body;
  };
  const std::vector<Fail> fails = {
      {"Missing PatternStoreCType", [=] { free(PatternStoreCTypeToString(nullptr, e)); }},
      {"Missing sizeof PatternStoreCType", [=] { free(PatternSizeofToString(nullptr, e)); }},
      {"Missing sizeof PatternStoreCType", [=] { free(PatternSizeofToLeanString(nullptr, e)); }},
      {"An array pattern is only supported in sizeof",
       [=] { free(PatternStoreCTypeToString(PatternStoreCTypeArray(Concrete(SCT_I8), 2), e)); }},
      {"An array pattern is only supported in sizeof",
       [=] { free(PatternStoreCTypeToLeanString(PatternStoreCTypeArray(Concrete(SCT_I8), 2), e, 0)); }},
      {"This PatternStoreCType is only supported in sizeof",
       [=] { free(PatternStoreCTypeToString(Concrete(SCT_VOID), e)); }},
      {"This PatternStoreCType is only supported in sizeof",
       [=] {
         PatternStoreCType *p = Concrete(SCT_I32);
         // Forces a kind that is not in the table of printable storage types. The Coq printer
         // answers with the same message as for void, so both reach its branch for types without a
         // cell form.
         p->concrete->kind = static_cast<StoreCTypeKind>(19);
         free(PatternStoreCTypeToString(p, e));
       }},
      {"Unsupported Lean PatternStoreCType",
       [=] {
         PatternStoreCType *p = Concrete(SCT_I32);
         // The same forced kind in Lean has a message of its own, so the two printers need
         // separate rows.
         p->concrete->kind = static_cast<StoreCTypeKind>(19);
         free(PatternStoreCTypeToLeanString(p, e, 0));
       }},
      {"Cannot print unreduced indexed type fam",
       [=] {
         PatternPolyType *p = ValueOf("ty");
         // Starts from a well-formed indexed type and replaces its family name, freeing the old
         // one first because the pattern owns it. Making the argument an array leaves a type that
         // Coq cannot print, and the message has to name the new family.
         free(p->indexed.family);
         p->indexed.family = S("fam");
         p->indexed.arg->kind = PSCT_ARRAY;
         free(PatternPolyTypeToString(p, e));
       }},
      {"Unsupported indexed type family for Lean: fam",
       [=] { free(PatternPolyTypeToLeanString(PatternPolyTypeIndexed(S("fam"), StoreVar("ty", 1)), e)); }},
      {"Not implemented in PatternPolyTypeToString()",
       [=] {
         PatternPolyType *p = Const("Z");
         // No builder is used for this kind; the number is written over a valid constant to reach
         // the branch for unhandled kinds.
         p->kind = 9;
         free(PatternPolyTypeToString(p, e));
       }},
      {"Unknown binary operator in printPatternExpr()", [=] { free(PatternExprToString(Bin(10), t, e)); }},
      {"Unknown binary operator in PatternExprToLeanString()",
       [=] { free(PatternExprToLeanString(Bin(-1), t, e)); }},
      {"Unknown unary operator in PatternExprToString()",
       [=] { free(PatternExprToString(PatternExprUnop(3, PV("a")), t, e)); }},
      {"Unknown unary operator in PatternExprToLeanString()",
       [=] { free(PatternExprToLeanString(PatternExprUnop(3, PV("a")), t, e)); }},
      {"Type of n[i] is Z.\n Expected type of form list_?A",
       [=] { free(PatternExprToString(PatternExprIndex(PV("n"), PV("i")), t, e)); }},
      {"Unknown comparison operator in printPatternProp()",
       [=] { printPatternProp(PatternPropCompare(6, PV("x"), PV("y")), stdout, t, e); }},
      {"Unknown comparison operator in printPatternPropLean()",
       [=] { printPatternPropLean(PatternPropCompare(6, PV("x"), PV("y")), stdout, t, e); }},
      {"Unknown binary operator in printPatternProp()",
       [=] { printPatternProp(PatternPropBinary(4, PatternPropTrue(), PatternPropTrue()), stdout, t, e); }},
      {"Unknown binary operator in printPatternPropLean()",
       [=] { printPatternPropLean(PatternPropBinary(4, PatternPropTrue(), PatternPropTrue()), stdout, t, e); }},
      {"Unknown unary operator in printPatternProp()",
       [=] { printPatternProp(PatternPropUnary(1, PatternPropTrue()), stdout, t, e); }},
      {"Not implemented in printPatternProp()",
       [=] { printPatternProp(PatternPropPointerTest(0, PV("p")), stdout, t, e); }},
      {"Not implemented in printPatternPropLean()",
       [=] { printPatternPropLean(PatternPropPointerTest(0, PV("p")), stdout, t, e); }},
      {"Not implemented in printPatternSep()",
       [=] {
         // The array cell is a valid pattern that neither printer supports, so it must stop with
         // an error and not print partial text. The Lean row wraps it in a list because that
         // printer takes one.
         printPatternSep(PatternSepArr(PV("p"), Concrete(SCT_I32), PV("n"), PV("l")), stdout, t, e);
       }},
      {"Not implemented in printPatternSepLean()",
       [=] {
         printPatternSepLean(
             PatternSepListCons(PatternSepArr(PV("p"), Concrete(SCT_I32), PV("n"), PV("l")), nullptr), stdout,
             1, t, e);
       }},
      {"Missing name for unresolved strategy record type",
       [=] {
         StoreCType *r = StoreCTypeNew(SCT_STRUCT);
         // The id says unresolved and no name is set here, so neither way of naming the record is
         // left.
         r->record.id = -1;
         free(strategyRecordTypeName(r, e));
       }},
      {"Missing environment for strategy record type 3",
       [=] {
         StoreCType *r = StoreCTypeNew(SCT_STRUCT);
         // An id of 0 or more has to be looked up, which is impossible without an environment. The
         // message carries the id, so 3 must appear in it.
         r->record.id = 3;
         free(strategyRecordTypeName(r, nullptr));
       }},
      {"Unknown strategy record type 999",
       [=] {
         StoreCType *r = StoreCTypeNew(SCT_UNION);
         // Here the environment exists but holds no record under 999, which is reported
         // differently from a missing environment.
         r->record.id = 999;
         free(strategyRecordTypeName(r, e));
       }},
      {"Expected a record type in strategy printing",
       [=] { free(strategyRecordTypeName(StoreCTypeNew(SCT_I32), e)); }},
  };
  for (const Fail &f : fails) {
    SCOPED_TRACE(f.message);
    // Each row runs in its own child, so one fatal error does not keep the following rows from
    // being checked.
    ExpectFatal(f.body, f.message);
  }
}

TEST(PatternPrintLeanNamesDeathTest, UninstalledNamesAreAnInternalError) {
  ChildResult r = RunPlainInChild([] {
    // Clears the names in the child only, which leaves them untouched for other tests in this
    // process. This test uses no fixture, so nothing installs them beforehand in SetUp.
    StrategySetLeanNames(nullptr);
    PatternExpr *e = PatternExprConst(1);
    // A string literal is printed through a qualified Lean name, so it is an expression that
    // cannot be printed without the installed names.
    free(PatternExprToLeanString(PatternExprString(S("s")), nullptr, nullptr));
    finiPatternExpr(e);
  });
  EXPECT_EQ(r.exitCode, 1);
  // Looks for the phrase anywhere in stderr instead of comparing the full text as ExpectFatal
  // does, and shows the captured output if the phrase is absent.
  EXPECT_NE(r.err.find("Lean names for strategy printing are not installed"), std::string::npos) << r.err;
}

}  // namespace
