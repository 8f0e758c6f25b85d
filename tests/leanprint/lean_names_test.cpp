// Lean spelling of names, ids and logic types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "assertions/binder.h"
#include "compiler/logic_type.h"
#include "leanprint/LeanNames.h"
#include "semantics/renaming.h"
#include "tests/leanprint/lean_fixture.h"

namespace {

// Takes over heap text from the name functions: copies it into a string and frees it. A null
// result becomes "<null>", which keeps it apart from an empty text in the comparisons below.
std::string Owned(char *text) {
  std::string s = text != nullptr ? text : "<null>";
  std::free(text);
  return s;
}

// Quoting works on each segment between dots, so one bad segment leaves its neighbours bare:
// List.end.x becomes List.«end».x.
TEST(LeanQuoteName, Segments) {
  struct Case {
    const char *name;
    const char *want;
  };
  // A segment is quoted when it is empty, is a keyword, begins with a digit or holds a character
  // such as a space or hyphen. Thus a..b has an empty middle segment and gives a.«».b. Primes,
  // inner digits and the UTF-8 bytes of an accented letter stay bare, and so does _x, although _
  // alone is quoted.
  const Case cases[] = {
      {"x", "x"},           {"end", "«end»"},   {"List.end.x", "List.«end».x"},
      {"ends", "ends"},     {"1st", "«1st»"},   {"a1", "a1"},
      {"a b", "«a b»"},     {"a..b", "a.«».b"}, {"", "«»"},
      {"Foo.f'", "Foo.f'"}, {"x_1'", "x_1'"},   {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"a-b", "«a-b»"},     {"Sort", "«Sort»"}, {"_", "«_»"},
      {"_x", "_x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Owned(LeanQuoteName(c.name)), c.want);
  }
  // Null means no name and gives an empty text, while the empty name above is one empty segment
  // and gives «».
  EXPECT_EQ(Owned(LeanQuoteName(nullptr)), "");
}

TEST(LeanQuoteName, EveryKeywordIsQuoted) {
  // clang-format off
  const char *const keywords[] = {
      "abbrev",    "axiom",     "by",          "class",       "def",           "deriving",
      "do",        "else",      "end",         "example",     "export",        "extends",
      "for",       "forall",    "from",        "fun",         "if",            "import",
      "in",        "inductive", "infix",       "infixl",      "infixr",        "instance",
      "let",       "macro",     "match",       "mutual",      "namespace",     "noncomputable",
      "notation",  "opaque",    "open",        "partial",     "postfix",       "prefix",
      "private",   "protected", "return",      "scoped",      "section",       "structure",
      "syntax",    "theorem",   "then",        "universe",    "variable",      "where",
      "while",     "with",      "_",           "Sort",        "sorry",         "admit",
      "have",      "show",      "suffices",    "calc",        "nomatch",       "set_option",
      "attribute", "unsafe",    "termination_by", "decreasing_by", "to"};
  // clang-format on
  EXPECT_EQ(std::size(keywords), 65u);
  // Each word is tried twice: alone, where it must be quoted, and with an X appended, where it
  // must not. For the underscore the second try uses aX in place of _X; the table above covers an
  // underscore followed by a letter with _x.
  for (const char *word : keywords) {
    SCOPED_TRACE(word);
    EXPECT_EQ(Owned(LeanQuoteName(word)), std::string("«") + word + "»");
    // A keyword is only one as a whole segment.
    EXPECT_EQ(
        Owned(LeanQuoteName((std::string(word == std::string("_") ? "a" : word) + "X").c_str())),
        std::string(word == std::string("_") ? "a" : word) + "X");
  }
}

// The expected pairs are built from element words and module suffixes. Eight words with four
// suffixes give 32, seven with three give 21, and PtrPtrArray2 makes 54.
TEST(LeanFunctionName, ArrayModules) {
  struct Word {
    const char *coq;
    const char *lean;
  };
  std::vector<std::pair<std::string, std::string>> rows;
  // These element types also have a PtrArray2 module; the words in the second table do not get
  // that row.
  const Word with_ptr[] = {{"Char", "char"},     {"UChar", "uchar"},  {"Short", "short"},
                           {"UShort", "ushort"}, {"Int", "int"},      {"UInt", "uint"},
                           {"Int64", "int64"},   {"UInt64", "uint64"}};
  for (const Word &w : with_ptr) {
    for (const char *s : {"Array", "Array2", "Array3", "PtrArray2"}) {
      rows.push_back({std::string(w.coq) + s, std::string(w.lean) + s});
    }
  }
  const Word plain[] = {{"Bool", "bool"},   {"Int128", "int128"}, {"UInt128", "uint128"},
                        {"Float", "float"}, {"Double", "double"}, {"LongDouble", "longDouble"},
                        {"Ptr", "ptr"}};
  for (const Word &w : plain) {
    for (const char *s : {"Array", "Array2", "Array3"}) {
      rows.push_back({std::string(w.coq) + s, std::string(w.lean) + s});
    }
  }
  rows.push_back({"PtrPtrArray2", "ptrPtrArray2"});
  ASSERT_EQ(rows.size(), 54u);
  for (const auto &[coq, lean] : rows) {
    SCOPED_TRACE(coq);
    // Only the module part is respelled; whatever follows the first dot is kept, even when it has
    // dots of its own.
    EXPECT_EQ(Owned(LeanFunctionName((coq + ".seg").c_str())), lean + ".seg");
    EXPECT_EQ(Owned(LeanFunctionName((coq + ".a.b").c_str())), lean + ".a.b");
    // Only a module followed by a dot is renamed.
    EXPECT_EQ(Owned(LeanFunctionName(coq.c_str())), coq);
    // The module must match up to the dot, so IntArrayX.seg keeps its capital although it begins
    // with IntArray.
    EXPECT_EQ(Owned(LeanFunctionName((coq + "X.seg").c_str())), coq + "X.seg");
  }
  // Complete names written out by hand, so that a mistake in joining words and suffixes above
  // cannot hide a wrong spelling.
  EXPECT_EQ(Owned(LeanFunctionName("IntArray.full")), "intArray.full");
  EXPECT_EQ(Owned(LeanFunctionName("CharPtrArray2.seg")), "charPtrArray2.seg");
  EXPECT_EQ(Owned(LeanFunctionName("LongDoubleArray3.full")), "longDoubleArray3.full");
  EXPECT_EQ(Owned(LeanFunctionName("PtrPtrArray2.seg")), "ptrPtrArray2.seg");
  // Null comes back as null here, unlike LeanQuoteName, which turns it into an empty text.
  EXPECT_EQ(Owned(LeanFunctionName(nullptr)), "<null>");
}

// These names are matched whole. Comparisons and min or max become parenthesised terms with the
// type fixed to Int, so that they can stand as the head of an application without further
// wrapping.
TEST(LeanFunctionName, FunctionPairs) {
  const std::vector<std::pair<const char *, const char *>> rows = {
      {"eq", "Eq"},
      {"Z.le", "(LE.le (α := Int))"},
      {"Z.lt", "(LT.lt (α := Int))"},
      {"Z.ge", "(GE.ge (α := Int))"},
      {"Z.gt", "(GT.gt (α := Int))"},
      {"Z.min", "(min (α := Int))"},
      {"Z.max", "(max (α := Int))"},
      {"Z.add", "Int.add"},
      {"Z.sub", "Int.sub"},
      {"Z.mul", "Int.mul"},
      {"Z.opp", "Int.neg"},
      {"nil", "List.nil"},
      {"cons", "List.cons"},
      {"app", "List.append"},
      {"Some", "Option.some"},
      {"None", "Option.none"},
      {"rev", "List.reverse"},
      {"pair", "Prod.mk"},
      {"fst", "Prod.fst"},
      {"snd", "Prod.snd"},
      {"Datatypes.pair", "Prod.mk"},
      {"Datatypes.fst", "Prod.fst"},
      {"Datatypes.snd", "Prod.snd"},
      {"AsciiToZ", "Nimbra.SL.StringLib.StringLibSig.AsciiToZ"},
      {"ZToAscii", "Nimbra.SL.StringLib.StringLibSig.ZToAscii"},
      {"StringLength", "Nimbra.SL.StringLib.StringLibSig.StringLength"},
      {"StringToList", "Nimbra.SL.StringLib.StringLibSig.StringToList"},
      {"ListToString", "Nimbra.SL.StringLib.StringLibSig.ListToString"},
      {"string_length", "Nimbra.SL.StringLib.StringLibSig.string_length"},
      {"c_string", "Nimbra.SL.StringLib.StringLibSig.c_string"},
      {"valid_string", "Nimbra.SL.StringLib.StringLibSig.valid_string"},
      {"valid_stringLit", "Nimbra.SL.StringLib.StringLibSig.valid_stringLit"},
      {"map", "List.map"},
      {"concat", "List.flatten"},
  };
  ASSERT_EQ(rows.size(), 34u);
  for (const auto &[coq, lean] : rows) {
    SCOPED_TRACE(coq);
    EXPECT_EQ(Owned(LeanFunctionName(coq)), lean);
  }
  // Names outside the table come back unchanged, and a table entry that is merely a prefix does
  // not count: eq2 is not read as eq.
  EXPECT_EQ(Owned(LeanFunctionName("Z.pow")), "Z.pow");
  EXPECT_EQ(Owned(LeanFunctionName("eq2")), "eq2");
  // Written: qualified identifiers through the quoting, other texts as they are.
  EXPECT_EQ(PrintedText([](FILE *f) { LeanWriteFunctionName("Z.le", f); }), "(LE.le (α := Int))");
  // Renaming comes first and quoting second: IntArray.end becomes intArray.end, and then its
  // keyword segment is quoted.
  EXPECT_EQ(PrintedText([](FILE *f) { LeanWriteFunctionName("IntArray.end", f); }),
            "intArray.«end»");
  EXPECT_EQ(PrintedText([](FILE *f) { LeanWriteFunctionName(nullptr, f); }), "");
}

// The module name depends on two global settings: little endian adds a leading S, and a 64-bit
// architecture adds 64 after Rules. The settings are changed in place, so ParasReset must run at
// the end or later tests would see the last case.
TEST(LeanFunctionName, GlobalStringsUnderTheCRulesModule) {
  struct Case {
    int32_t arch;
    const char *endian;
    const char *want;
  };
  const Case cases[] = {
      {64, "little", "Snaive_C_Rules64.GlobalStrings"},
      {64, "big", "naive_C_Rules64.GlobalStrings"},
      {32, "little", "Snaive_C_Rules.GlobalStrings"},
      {32, "big", "naive_C_Rules.GlobalStrings"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    ParasArch = c.arch;
    ParasEndian = c.endian;
    EXPECT_EQ(Owned(LeanFunctionName("GlobalStrings")), c.want);
    // The replacement also applies to a longer name that starts with GlobalStrings, and the rest
    // is kept, here _missing.
    EXPECT_EQ(Owned(LeanFunctionName("GlobalStrings_missing")), std::string(c.want) + "_missing");
  }
  ParasReset();
}

// The lookup is case-sensitive: Z is the integer type, but z is an ordinary name and passes
// through like point. Several types are listed in two spellings that lead to one Lean name. The
// results are compared directly and not freed, unlike those of LeanFunctionName.
TEST(LeanTypeName, Table) {
  const std::vector<std::pair<const char *, const char *>> rows = {
      {"Z", "Int"},
      {"real", "Real"},
      {"prod", "Prod"},
      {"FpSpec", "Assertion"},
      {"nat", "Nat"},
      {"Nat", "Nat"},
      {"list", "List"},
      {"List", "List"},
      {"option", "Option"},
      {"Option", "Option"},
      {"unit", "Unit"},
      {"Unit", "Unit"},
      {"bool", "Bool"},
      {"Bool", "Bool"},
      {"String", "Nimbra.SL.StringLib.CoqString"},
      {"string", "Nimbra.SL.StringLib.CoqString"},
      {"Ascii", "Nimbra.SL.StringLib.CoqAscii"},
      {"ascii", "Nimbra.SL.StringLib.CoqAscii"},
      {"point", "point"},
      {"z", "z"},
  };
  for (const auto &[name, want] : rows) {
    SCOPED_TRACE(name);
    EXPECT_STREQ(LeanTypeName(name), want);
  }
  EXPECT_EQ(LeanTypeName(nullptr), nullptr);
}

// The three address-sized limits follow ParasArch at the time of the call, so the same name gives
// UINT64_MAX under 64 and UINT_MAX under 32.
TEST(LeanSpecialName, Table) {
  ParasArch = 64;
  for (const char *name : {"SIZE_MAX", "PTR_MAX", "ADDR_MAX"}) {
    EXPECT_STREQ(LeanSpecialName(name), "UINT64_MAX") << name;
  }
  ParasArch = 32;
  for (const char *name : {"SIZE_MAX", "PTR_MAX", "ADDR_MAX"}) {
    EXPECT_STREQ(LeanSpecialName(name), "UINT_MAX") << name;
  }
  ParasReset();
  // The 64-bit limits are written as digits. The negative one carries its own parentheses, because
  // a bare minus sign after a function name would be read as subtraction.
  EXPECT_STREQ(LeanSpecialName("INT64_MAX"), "9223372036854775807");
  EXPECT_STREQ(LeanSpecialName("INT64_MIN"), "(-9223372036854775808)");
  EXPECT_STREQ(LeanSpecialName("UINT64_MAX"), "18446744073709551615");
  EXPECT_STREQ(LeanSpecialName("option"), "Option");
  EXPECT_STREQ(LeanSpecialName("bind"), "MonadLib.bind");
  // A name with no special spelling comes back as it is.
  EXPECT_STREQ(LeanSpecialName("INT_MAX"), "INT_MAX");
  EXPECT_EQ(LeanSpecialName(nullptr), nullptr);
}

// The module is the last path component without its extension, quoted where needed. An empty or
// null prefix adds no leading dot; a given prefix is quoted segment by segment, so Proofs.end and
// a b.v give Proofs.«end».«a b».
TEST(LeanModuleName, WithAndWithoutPrefix) {
  EXPECT_EQ(Owned(LeanModuleName("", "out/dir/goal_file.lean")), "goal_file");
  EXPECT_EQ(Owned(LeanModuleName(nullptr, "1st.c")), "«1st»");
  EXPECT_EQ(Owned(LeanModuleName("My.Lib", "x/main.c")), "My.Lib.main");
  EXPECT_EQ(Owned(LeanModuleName("Proofs.end", "x/a b.v")), "Proofs.«end».«a b»");
}

using LeanNamesTest = LeanTest;

// A Lean renaming wins over a Coq one for the same name. With only a Coq renaming the text is
// returned raw, with is_lean and translated both 0: IntArray.full is not yet intArray.full. With
// neither, text is null.
TEST_F(LeanNamesTest, RenamingOf) {
  EnvAddLeanRenaming("both", "Lean.both", &env);
  EnvAddCoqRenaming(xstrdup("both"), xstrdup("Coq.both"), &env);
  EnvAddCoqRenaming(xstrdup("coq_only"), xstrdup("IntArray.full"), &env);
  LeanRenaming r;
  LeanRenamingOf(&r, "both", &env);
  EXPECT_STREQ(r.text, "Lean.both");
  EXPECT_EQ(r.is_lean, 1);
  LeanRenamingOf(&r, "coq_only", &env);
  EXPECT_STREQ(r.text, "IntArray.full");
  EXPECT_EQ(r.is_lean, 0);
  EXPECT_EQ(r.translated, 0);
  LeanRenamingOf(&r, "none", &env);
  EXPECT_EQ(r.text, nullptr);
}

// Rule by rule: type constants, type parameters, functions, projections,
// Extern symbols and variables.
TEST_F(LeanNamesTest, PrintVariRules) {
  // Prints one id through Text, so every rule below also runs against a null stream before the
  // text is compared.
  auto vari = [&](int32_t id) { return Text([&](FILE *f) { LeanPrintVari(id, &env, map, f); }); };
  // 1. Type constants.
  EXPECT_EQ(vari(1), "Int");
  EXPECT_EQ(vari(8), "Nimbra.SL.StringLib.CoqString");
  atype *bare = EnvAddAtype("heap", KindStar(), &env);
  EnvAddLeanRenaming("heap", "Nimbra.Heap", &env);
  EXPECT_EQ(vari(bare->id), "Nimbra.Heap");
  // A type renaming that contains a space is wrapped in parentheses, since it may become an
  // argument of another type; the single name Nimbra.Heap above needs none.
  atype *spaced = EnvAddAtype("cell", KindStar(), &env);
  EnvAddLeanRenaming("cell", "Cell Int", &env);
  EXPECT_EQ(vari(spaced->id), "(Cell Int)");
  // A Coq renaming of a type still goes through the function table, which lowers the module name.
  atype *coq = EnvAddAtype("arr", KindStar(), &env);
  EnvAddCoqRenaming(xstrdup("arr"), xstrdup("IntArray.t"), &env);
  EXPECT_EQ(vari(coq->id), "intArray.t");
  // 2. A type parameter by its print name.
  atype *param = EnvAddQuantifiedAtype("A", KindStar(), &env);
  // The printed name of a type parameter comes from the map, not from the environment; without
  // this entry printing is fatal, as PrintVariFailures shows.
  PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup("A"), param->id);
  EXPECT_EQ(vari(param->id), "A");
  // 3. Functions.
  CType *int_type = CTypeBasic(CTYPE_INT);
  func_info *g = EnvNewFuncInfo(const_cast<char *>("g"), int_type, nullptr, nullptr, &env);
  EXPECT_EQ(vari(g->id), "g");
  func_info *h = EnvNewFuncInfo(const_cast<char *>("h"), int_type, nullptr, nullptr, &env);
  // A function's Lean renaming is written verbatim, so the space in H h brings no parentheses,
  // unlike the type renaming above.
  EnvAddLeanRenaming("h", "H h", &env);
  EXPECT_EQ(vari(h->id), "H h");
  func_info *k = EnvNewFuncInfo(const_cast<char *>("k"), int_type, nullptr, nullptr, &env);
  // The Coq name rev is translated by the function table, so a Coq renaming can still end as a
  // Lean library name.
  EnvAddCoqRenaming(xstrdup("k"), xstrdup("rev"), &env);
  EXPECT_EQ(vari(k->id), "List.reverse");
  // 4. Projections: with a Lean renaming, else by print name (rule 6).
  ProjectionInfo *fx = EnvAddProjection("fx", nullptr,
                                        AtypeNewArrow(AtypeNewConst(EnvFindAtypeById(1, &env)),
                                                      AtypeNewConst(EnvFindAtypeById(1, &env))),
                                        &env);
  EnvAddLeanRenaming("fx", "Point.fx", &env);
  EXPECT_EQ(vari(fx->var->id), "Point.fx");
  ProjectionInfo *fy =
      EnvAddProjection("fy", nullptr, AtypeNewConst(EnvFindAtypeById(1, &env)), &env);
  PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup("fy"), fy->var->id);
  EXPECT_EQ(vari(fy->var->id), "fy");
  // 5. Extern symbols.
  EXPECT_EQ(vari(26), "Z.pow");
  EXPECT_EQ(vari(29), "fp32_of_real");
  EXPECT_EQ(vari(30), "fp64_of_real");
  EXPECT_EQ(vari(31), "fp128_of_real");
  EXPECT_EQ(vari(14), "INT_MAX");
  // This id passes through the special names and comes out as parenthesised digits, whereas
  // INT_MAX above keeps its name.
  EXPECT_EQ(vari(17), "(-9223372036854775808)");
  // The same id prints differently by architecture. After the reset it gives UINT_MAX, so the
  // default setting is not the 64-bit one.
  ParasArch = 64;
  EXPECT_EQ(vari(19), "UINT64_MAX");
  ParasReset();
  EXPECT_EQ(vari(19), "UINT_MAX");
  EXPECT_EQ(vari(81), "boolArray.full");
  EXPECT_EQ(vari(86), "intArray.full");
  // Extern symbols take a Coq renaming through the function table, a Lean renaming as written, and
  // otherwise their own name with keywords quoted.
  LogicVar *le = EnvNewLogicVar(LOGIC_EXTERN, "my_le", &env);
  EnvAddCoqRenaming(xstrdup("my_le"), xstrdup("Z.le"), &env);
  EXPECT_EQ(vari(le->id), "(LE.le (α := Int))");
  LogicVar *lean = EnvNewLogicVar(LOGIC_EXTERN, "f", &env);
  EnvAddLeanRenaming("f", "Foo.f'", &env);
  EXPECT_EQ(vari(lean->id), "Foo.f'");
  LogicVar *kw = EnvNewLogicVar(LOGIC_EXTERN, "end", &env);
  EXPECT_EQ(vari(kw->id), "«end»");
  // 6. Variables and program addresses.
  EXPECT_EQ(vari(Named("x")), "x");
  // The map holds the plain name; quoting happens on output.
  PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup("def"), Id("def"));
  EXPECT_EQ(vari(Id("def")), "«def»");
  // An address is looked up by the id of the address, not of the variable, and
  // PrintNameMapAddForId makes the entry from the environment.
  ProgVar *p = EnvNewLocalProgVar("p", int_type, &env);
  PrintNameMapAddForId(p->addr_id, map, &env);
  EXPECT_EQ(vari(p->addr_id), "( &( \"p\" ) )");
}

// Each body runs in a child process because a fatal path ends the process with status 1. The first
// call uses a null stream, so the missing name must be found in a dry run as well.
TEST_F(LeanNamesTest, PrintVariFailures) {
  atype *param = EnvAddQuantifiedAtype("B", KindStar(), &env);
  ExpectSymexecFatal([&] { LeanPrintVari(param->id, &env, map, nullptr); },
                     "missing Lean name for type binder " + std::to_string(param->id));
  // Id alone creates the variable without a map entry; Named would add one and the failure would
  // not occur.
  int32_t y = Id("y");
  ExpectSymexecFatal([&] { LeanPrintVari(y, &env, map, stdout); },
                     "can not find the variable name.\nthe id is " + std::to_string(y));
  ExpectSymexecFatal([&] { LeanPrintVari(987654, &env, map, stdout); },
                     "LeanPrintVari: unknown id 987654");
}

TEST_F(LeanNamesTest, PolyTypes) {
  // Prints the type and then frees it, so each check has to build a fresh one.
  auto type = [&](PolyType *t) {
    std::string s = Text([&](FILE *f) { LeanPrintPolyType(t, &env, map, f); });
    PolyTypeFree(t);
    return s;
  };
  EXPECT_EQ(type(TZ()), "Int");
  EXPECT_EQ(type(PolyTypeNewRef(1)), "Int");
  EXPECT_EQ(type(TListOf(TZ())), "(List Int)");
  // Type 5 with exactly two arguments is written with the infix product sign; with one argument it
  // falls back to the prefix form, as the last check shows.
  EXPECT_EQ(type(PolyTypeApp(5, Types({TZ(), PolyTypeApp(3, PolyTypeListNew())}))), "(Int × Bool)");
  EXPECT_EQ(type(PolyTypeApp(8, PolyTypeListNew())), "Nimbra.SL.StringLib.CoqString");
  EXPECT_EQ(type(PolyTypeNewArrow(TZ(), PolyTypeNewProp())), "(Int -> Prop)");
  EXPECT_EQ(type(TListOf(TListOf(TNat()))), "(List (List Nat))");
  atype *param = EnvAddQuantifiedAtype("A", KindStar(), &env);
  PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup("A"), param->id);
  // As a list element the parameter prints with parentheses of its own, giving (List (A)), while a
  // plain reference to it prints as A.
  EXPECT_EQ(type(TListOf(TVar(param->id))), "(List (A))");
  EXPECT_EQ(type(PolyTypeNewRef(param->id)), "A");
  atype *wrap = EnvAddAtype("wrap", KindArrow(KindStar(), KindStar()), &env);
  EnvAddLeanRenaming("wrap", "Nimbra.Wrap", &env);
  EXPECT_EQ(type(PolyTypeApp(wrap->id, Types({TZ()}))), "(Nimbra.Wrap Int)");
  // Without arguments the application form drops its outer parentheses and prints just the type
  // name.
  EXPECT_EQ(type(PolyTypeApp(wrap->id, PolyTypeListNew())), "Nimbra.Wrap");
  atype *odd = EnvAddAtype("odd", KindArrow(KindStar(), KindStar()), &env);
  EnvAddLeanRenaming("odd", "Odd Type", &env);
  // The renaming has a space, so it is wrapped before the argument is added; otherwise Odd Type
  // Int would read as Odd applied to two arguments.
  EXPECT_EQ(type(PolyTypeApp(odd->id, Types({TZ()}))), "((Odd Type) Int)");
  EXPECT_EQ(type(PolyTypeNewRef(odd->id)), "(Odd Type)");
  atype *kw = EnvAddAtype("end", KindStar(), &env);
  EXPECT_EQ(type(PolyTypeApp(kw->id, PolyTypeListNew())), "«end»");
  atype *opt = EnvFindAtypeById(1, &env);
  (void)opt;
  // A prod with another number of arguments takes the plain form.
  EXPECT_EQ(type(PolyTypeApp(5, Types({TZ()}))), "(Prod Int)");
}

TEST_F(LeanNamesTest, Binders) {
  BinderGroup group;
  BinderGroupInit(&group);
  // Term and type binders share one group and are read back by position: the term is 0 and the
  // type is 1. A term prints its type after the colon, a type binder prints its kind, with Type
  // standing for the star kind.
  BinderGroupAddTerm(&group, Named("x"), "x", CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), CZ()));
  atype *param = EnvAddQuantifiedAtype("F", KindArrow(KindStar(), KindStar()), &env);
  PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup("F"), param->id);
  BinderGroupAddType(&group, param->id, "F",
                     CoreKindNewArrow(CoreKindNewStar(), CoreKindNewStar()));
  EXPECT_EQ(Text([&](FILE *f) { LeanPrintBinder(BinderGroupAt(&group, 0), &env, map, f); }),
            "x : (List Int)");
  EXPECT_EQ(Text([&](FILE *f) { LeanPrintBinder(BinderGroupAt(&group, 1), &env, map, f); }),
            "F : (Type -> Type)");
  BinderGroupFree(&group);
}

TEST_F(LeanNamesTest, VarRefs) {
  BinderGroup group;
  BinderGroupInit(&group);
  // Both variables are binders of the scope, but only local gets a print name; unnamed is kept for
  // the failure at the end.
  int32_t local = Id("local");
  int32_t unnamed = Id("unnamed");
  BinderGroupAddTerm(&group, local, "local", CZ());
  BinderGroupAddTerm(&group, unnamed, "unnamed", CZ());
  // A free reference to a binder of the scope avoids the keyword with a trailing underscore, fun_,
  // instead of the quotes used for the bound reference below.
  PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup("fun"), local);
  LexicalScope scope;
  LexicalScopeInitGroup(&scope, &group, nullptr);
  PrintNameContext ctx = Ctx(&scope);
  LogicVarRef ref;
  LogicVarRefOfId(&ref, static_cast<uint32_t>(local));
  EXPECT_EQ(Text([&](FILE *f) { LeanPrintVarRef(ref, &env, f, &ctx); }), "fun_");
  // A bound reference by the name of its binder in the chain.
  ClosedBinder bound;
  ClosedBinderInitTerm(&bound, "def", CZ());
  PrintNameContext inner;
  // Binding adds def as the innermost binder of a new context linked to ctx, so index 0 refers to
  // it.
  PrintNameContextBind(&inner, &ctx, &bound);
  LogicVarRef index;
  LogicVarRefOfIndex(&index, 0);
  EXPECT_EQ(Text([&](FILE *f) { LeanPrintVarRef(index, &env, f, &inner); }), "«def»");
  // The context is unbound before the binder it was given is freed, so it does not outlast that
  // binder.
  PrintNameContextUnbind(&inner);
  ClosedBinderFree(&bound);
  // Free ids outside the scope go through LeanPrintVari.
  LogicVarRef ext;
  LogicVarRefOfId(&ext, 26);
  EXPECT_EQ(Text([&](FILE *f) { LeanPrintVarRef(ext, &env, f, &ctx); }), "Z.pow");
  LogicVarRef missing;
  LogicVarRefOfId(&missing, static_cast<uint32_t>(unnamed));
  // The id belongs to the scope, so the error speaks of a local binder instead of the
  // variable-name message that LeanPrintVari gives for an unmapped id. The null stream checks that
  // the dry run fails in the same way.
  ExpectSymexecFatal([&] { LeanPrintVarRef(missing, &env, nullptr, &ctx); },
                     "Missing output name for local binder " + std::to_string(unnamed));
  BinderGroupFree(&group);
}

}  // namespace
