// The item printer: one row per item kind, the header, and golden dumps of
// item streams as the parser hands them over for a function with a body.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/annot_print.h"
#include "frontend/parse_print.h"
#include "print_helpers.h"

using namespace print_helpers;

namespace {

// Gives each test the same global state. The printer takes its indentation from PrintIndentLevel,
// not from an argument, so a level left by one test would shift the text of the next.
class PrintItemTest : public testing::Test {
 protected:
  void SetUp() override {
    // Items built after this still print -1 for all four positions. The range in the header comes
    // from PartialProgramSetRange, not from the current location.
    SetCurrentLocation("unit.c", 1, 0);
    PrintIndentLevel = 0;
  }
  // The table test leaves the level of its last row behind, and tests outside this fixture read
  // the same global.
  void TearDown() override { PrintIndentLevel = 0; }
};

// Only reads the item. The caller keeps ownership and may dump the same item again, as the header
// test does.
std::string Dump(const PartialProgram *item) {
  return Capture([&](FILE *f) { PartialProgramPrint(f, item); });
}

// The header of an item whose range was never set. It ends in one space and no newline, so the
// item's own indentation follows that space: a break at level 2 shows three spaces before the
// word.
std::string NoRange(int32_t kind) {
  return "(pp type " + std::to_string(kind) +
         " start at line -1, column -1, end at line -1, column -1) ";
}

// Builds a new comparison on each call, printed as `x > 0` for Gt("x", 0). Annotation operators
// get no outer parentheses, unlike the binary expressions of C code.
ParsedAssertion *Gt(const char *name, uint64_t v) { return AB(PBO_GT, AV(name), AI(v)); }

// Returns a fresh tree each time, since the item it is put into takes it over and two items must
// not share one.
ParsedTypeName *IntX() { return TN(PBT_INT, Id("x")); }

ParsedFuncSpecList *OneSpec(const char *name) {
  return ParsedFuncSpecCons(ParsedFuncSpecNew(name != nullptr ? S(name) : nullptr, nullptr, nullptr,
                                              nullptr, Gt("x", 0), ParsedAssertionEmp(), nullptr),
                            nullptr);
}

// One row of the table: the level to print at, how to make the item, and the exact text expected,
// including spaces and the final newline where there is one.
struct ItemCase {
  const char *name;
  int32_t indent;
  // A function instead of a ready item, so the tree is made while the test runs and not during
  // static initialization. Each call returns a new item that the caller must free.
  std::function<PartialProgram *()> build;
  const char *want;  // after the header
};

// Rows are independent, so their order is free. Include and LineMarker use a nonzero level on
// purpose: their expected text starts in the first column, showing that these directives ignore
// indentation, while ImportCoq at level 2 is indented. A missing proof tag prints the header and
// nothing more.
const ItemCase kItemCases[] = {
    {"ProofTagCheck", 0, [] { return PartialProgramProofTag(ParsedProofTagCheck(7)); },
     "<check>7</check>\n"},
    {"ProofTagStep", 0, [] { return PartialProgramProofTag(ParsedProofTagStep(8)); },
     "<step>8</step>\n"},
    {"ProofTagSymbolic", 0, [] { return PartialProgramProofTag(ParsedProofTagSymbolic(9)); },
     "<symbolic>9</symbolic>\n"},
    {"ProofTagProof", 0, [] { return PartialProgramProofTag(ParsedProofTagProof(S("lemma"), 1, 2)); },
     "<proof> lemma 1 2 </proof>\n"},
    {"ProofTagEnd", 0, [] { return PartialProgramProofTag(ParsedProofTagEnd()); }, "<end></end>\n"},
    {"ProofTagMissing", 0, [] { return PartialProgramProofTag(nullptr); }, ""},
    {"Include", 4, [] { return PartialProgramDirective(ParsedDirectiveInclude(S("a.h"))); },
     "#include \"a.h\"\n"},
    {"ImportCoq", 2, [] { return PartialProgramDirective(ParsedDirectiveRaw(PRAW_IMPORT_COQ, S("Foo"))); },
     "  /*@ Import Coq Foo */\n"},
    {"ImportLean", 0, [] { return PartialProgramDirective(ParsedDirectiveRaw(PRAW_IMPORT_LEAN, S("B"))); },
     "/*@ Import Lean B */\n"},
    {"DefinitionCoq", 0,
     [] { return PartialProgramDirective(ParsedDirectiveRaw(PRAW_DEFINITION_COQ, S("d"))); },
     "/*@ Definition Coq d */\n"},
    {"ImportIsabelle", 0,
     [] { return PartialProgramDirective(ParsedDirectiveRaw(PRAW_IMPORT_ISABELLE, S("T"))); },
     "/*@ Import Isabelle T */\n"},
    {"PrintingIsabelleName", 0,
     [] { return PartialProgramDirective(ParsedDirectiveRaw(PRAW_PRINTING_ISABELLE_NAME, S("n"))); },
     "/*@ Printing Isabelle Name n */\n"},
    {"OtherRawCommand", 0, [] { return PartialProgramDirective(ParsedDirectiveRaw(9, S("Check x."))); },
     "/*@ Coq Command Check x. */\n"},
    {"CoqName", 0, [] { return PartialProgramDirective(ParsedDirectiveCoqName(S("f"), S("g"))); },
     "/*@ Printing Coq Name f := g */\n"},
    {"LeanName", 0, [] { return PartialProgramDirective(ParsedDirectiveLeanName(S("f"), S("g"))); },
     "/*@ Printing Lean Name f := g */\n"},
    {"StrategyName", 0,
     [] { return PartialProgramDirective(ParsedDirectiveStrategyName(S("f"), S("g"))); },
     "/*@ Printing Strategy Name f := g */\n"},
    {"StrategyNoAt", 0, [] { return PartialProgramDirective(ParsedDirectiveStrategyNoAt(S("s"))); },
     "/*@ Printing Strategy No @ s */\n"},
    {"EndPredicateDef", 0, [] { return PartialProgramDirective(ParsedDirectiveEndPredicateDef()); },
     "/*@ End Predicate Def */\n"},
    {"IncludeStrategies", 0,
     [] { return PartialProgramDirective(ParsedDirectiveIncludeStrategies(S("x.strategies"))); },
     "/*@ include strategies \"x.strategies\" */\n"},
    {"LineMarker", 2, [] { return PartialProgramDirective(ParsedDirectiveLineMarker(12, S("f.c"))); },
     "# 12 \"f.c\"\n"},
    {"Typedef", 0,
     [] {
       // The leading 1 turns the declaration into a typedef. The next row passes 0 and gets no
       // keyword.
       return PartialProgramDeclaration(1, ParsedTypeSpecBasic(PBT_UINT),
                                        ParsedInitDeclaratorNew(Id("u32"), nullptr, nullptr));
     },
     "typedef unsigned int u32;\n"},
    {"DeclarationWithInitializers", 4,
     [] {
       // Three declarators linked through their last argument share one type and print in chain
       // order. A null initializer leaves out the equals sign, as for p. Pointer and array
       // declarators are wrapped in parentheses, so p and a print as `(*p)` and `(a[2])`.
       return PartialProgramDeclaration(
           0, ParsedTypeSpecBasic(PBT_INT),
           ParsedInitDeclaratorNew(
               Id("x"), ParsedInitializerExpr(I(1)),
               ParsedInitDeclaratorNew(
                   Ptr(Id("p")), nullptr,
                   ParsedInitDeclaratorNew(
                       Arr(Id("a"), I(2)),
                       ParsedInitializerList(ParsedInitItemNew(
                           ParsedInitializerExpr(I(1)),
                           ParsedInitItemNew(ParsedInitializerExpr(I(2)), nullptr))),
                       nullptr))));
     },
     "    int x = 1, (*p), (a[2]) = {1,2};\n"},
    {"ExprStmt", 2,
     [] { return PartialProgramExprStmt(ParsedCommandAssign(PAO_ASSIGN, V("x"), Bin(PBO_ADD, V("y"), I(1)))); },
     "  x = (y + 1);\n"},
    {"IncrementStmt", 0, [] { return PartialProgramExprStmt(ParsedCommandIncDec(1, V("i"))); },
     "i++;\n"},
    {"Break", 2, [] { return PartialProgramBreak(); }, "  break;\n"},
    {"Goto", 0, [] { return PartialProgramGoto(S("out")); }, "goto out;\n"},
    {"Label", 0, [] { return PartialProgramLabel(S("out")); }, "out:\n"},
    {"Continue", 0, [] { return PartialProgramContinue(nullptr); }, "continue;\n"},
    {"ContinueWithTransitions", 0,
     [] { return PartialProgramContinue(ParsedCaseTransitionNew(Names({"a", "b"}), S("c"), nullptr)); },
     "continue /*@ a b ==> c */ ;\n"},
    {"ReturnVoid", 0, [] { return PartialProgramReturn(nullptr); }, "return;\n"},
    {"Return", 0, [] { return PartialProgramReturn(V("x")); }, "return x;\n"},
    {"ReturnBy", 0, [] { return PartialProgramReturnBy(V("x"), Names({"l1", "l2"})); },
     "return x /*@ by l1 l2 */;\n"},
    {"While", 0, [] { return PartialProgramWhile(Bin(PBO_LT, V("i"), V("n"))); }, "while ((i < n))\n"},
    {"If", 2, [] { return PartialProgramIf(V("c")); }, "  if (c)\n"},
    {"Switch", 0, [] { return PartialProgramSwitch(V("k")); }, "switch (k)\n"},
    {"Else", 0, [] { return PartialProgramElse(0); }, "else\n"},
    {"VirtualElse", 0, [] { return PartialProgramElse(1); }, "else /* virtual */\n"},
    {"Do", 0, [] { return PartialProgramDo(); }, "do\n"},
    {"ForWithDeclaration", 0,
     [] {
       // Both the declaration and the increment print here without a semicolon or newline of their
       // own. The for header supplies the separators, unlike the statement rows above, where the
       // same kinds of node end with `;`.
       return PartialProgramFor(
           ParsedForInitDeclaration(ParsedTypeSpecBasic(PBT_INT),
                                    ParsedInitDeclaratorNew(Id("i"), ParsedInitializerExpr(I(0)), nullptr)),
           Bin(PBO_LT, V("i"), V("n")), ParsedCommandIncDec(1, V("i")));
     },
     "for (int i = 0; (i < n); i++)\n"},
    {"ForWithCommand", 0,
     [] {
       // A null condition and a null step leave their places empty but keep both semicolons, so
       // the result is `for (i = 0; ; )`.
       return PartialProgramFor(ParsedForInitCommand(ParsedCommandAssign(PAO_ASSIGN, V("i"), I(0))),
                                nullptr, nullptr);
     },
     "for (i = 0; ; )\n"},
    {"ForEmpty", 0, [] { return PartialProgramFor(nullptr, nullptr, nullptr); }, "for (; ; )\n"},
    {"Case", 0, [] { return PartialProgramCase(I(3)); }, "case 3:\n"},
    {"Default", 0, [] { return PartialProgramDefault(); }, "default:\n"},
    {"BlockBegin", 2, [] { return PartialProgramBlockBegin(); }, "  {\n"},
    {"BlockEnd", 2, [] { return PartialProgramBlockEnd(); }, "  }\n"},
    {"Empty", 0, [] { return PartialProgramEmpty(); }, ";\n"},
    {"Assert", 2,
     [] {
       // The third argument decides the keyword: 0 prints `Assert` before the formula, 1 prints
       // the formula alone. Names before the formula become the `a:` prefix and those after it the
       // `by l1` suffix; a null list drops its part. The mark follows the last item.
       ParsedAssertItem *items = ParsedAssertItemNew(
           Names({"a"}), Gt("x", 0), 0, Names({"l1"}),
           ParsedAssertItemNew(nullptr, AB(PBO_EQ, AV("y"), AI(1)), 1, nullptr, nullptr));
       return PartialProgramAssert(items, nullptr, S("m"));
     },
     "  /*@ a: Assert x > 0 by l1; y == 1; @mark m*/\n"},
    {"Inv", 0,
     [] {
       // The transition list goes after the last formula, introduced by `with`. The formula
       // carries flag 1, so no `Assert` appears after `Inv`.
       return PartialProgramInv(ParsedAssertItemNew(nullptr, AB(PBO_GE, AV("x"), AI(0)), 1, nullptr, nullptr),
                                ParsedCaseTransitionNew(Names({"a"}), S("b"), nullptr));
     },
     "/*@ Inv x >= 0; with a ==> b */\n"},
    {"WhichImplies", 2,
     [] {
       // The two name lists land in different places: the first follows `by` on the opening line,
       // the last follows `$` at the end. The second line is indented by the level plus four, here
       // 2 + 4 = 6 spaces.
       return PartialProgramWhichImplies(AV("P"), Names({"l"}), AB(PBO_MUL, AV("Q"), ParsedAssertionEmp()),
                                         nullptr, nullptr, Names({"b1"}));
     },
     "  /*@ P by l\n      which implies Q * emp $ b1 */\n"},
    {"ProofLine", 0, [] { return PartialProgramProofLine(S("auto.")); }, "// Proof auto.\n"},
    {"FillInv", 0, [] { return PartialProgramFillInv(); }, "/*@ FILL IN INVARIANT */\n"},
    {"PrintInternalAssertion", 0, [] { return PartialProgramPrintAssertion(1, S("3")); },
     "/*@ Print internal assertion herew/ number 3 */"},
    {"PrintUserAssertion", 0, [] { return PartialProgramPrintAssertion(0, S("4")); },
     "/*@ Print user assertion herew/ number 4 */"},
    {"DoStrategy", 0, [] { return PartialProgramDoStrategy(S("s"), Names({"b1", "b2"})); },
     "/*@ do s $ b1 b2 */\n"},
    {"DoStrategyWithoutSelectors", 0, [] { return PartialProgramDoStrategy(S("s"), nullptr); },
     "/*@ do s */\n"},
    {"Given", 0,
     [] { return PartialProgramGiven(ParsedGivenNew(S("x"), S("y"), ParsedGivenNew(S("z"), nullptr, nullptr)), nullptr); },
     "//@ Given x from y z\n"},
    {"CaseTransition", 0,
     [] { return PartialProgramCaseTransition(ParsedCaseTransitionNew(Names({"a"}), S("b"), nullptr)); },
     "/*@ a ==> b */\n"},
    {"BranchName", 2,
     [] {
       // Each case ends in a semicolon and has a line of its own, four columns deeper than the
       // item's level. The second case has no assertion, so its colon is left out too.
       return PartialProgramBranchName(ParsedBranchCaseNew(
           Names({"a", "b"}), AV("P"), ParsedBranchCaseNew(Names({"c"}), nullptr, nullptr)));
     },
     "  /*@ Branch name\n      a b : P;\n      c; */\n"},
    {"BranchClear", 0, [] { return PartialProgramBranchClear(Names({"a", "b"})); },
     "/*@ Branch clear a b */\n"},
    {"BranchJoin", 0,
     [] { return PartialProgramBranchJoin(Names({"a", "b"}), S("c"), AV("P"), 0, Names({"l"})); },
     "/*@ Branch join a b into c\n    with Assert P by l */\n"},
    {"BranchJoinPlain", 0,
     [] { return PartialProgramBranchJoin(Names({"a"}), nullptr, AV("P"), 1, nullptr); },
     "/*@ Branch join a\n    with P */\n"},
    {"Destruct", 0,
     [] { return PartialProgramDestruct(Names({"x"}), ParsedBranchCaseNew(Names({"a"}), AV("P"), nullptr)); },
     "/*@ Destruct $ x with\n    a : P; */\n"},
    {"StructDef", 2,
     [] { return PartialProgramStructDef(S("S"), Params({IntX(), TN(PBT_INT, Ptr(Id("p")))}), 1); },
     "  struct S /*@ field_strategy update */\n  {\n    int x;\n    int (*p);\n  };\n"},
    {"UnionDef", 0, [] { return PartialProgramUnionDef(S("U"), Params({IntX()})); },
     "union U\n{\n  int x;\n};\n"},
    {"EnumDef", 0,
     [] {
       // The four enumerators cover the ways to write a value. With the first flag 0, A has none.
       // B has the flag and 2. C also sets the second flag, which negates its 1 into -1. D has a
       // name as well as the number 0, and the name is what is printed.
       return PartialProgramEnumDef(
           S("E"), ParsedEnumeratorNew(
                       S("A"), 0, 0, 0, nullptr,
                       ParsedEnumeratorNew(
                           S("B"), 1, 0, 2, nullptr,
                           ParsedEnumeratorNew(S("C"), 1, 1, 1, nullptr,
                                               ParsedEnumeratorNew(S("D"), 1, 0, 0, S("B"), nullptr)))));
     },
     "enum E\n{\n  A,\n  B = 2,\n  C = -1,\n  D = B\n};\n"},
    {"StructDecl", 0, [] { return PartialProgramStructDecl(S("S")); }, "struct S;\n"},
    {"UnionDecl", 0, [] { return PartialProgramUnionDecl(S("U")); }, "union U;\n"},
    {"EnumDecl", 2, [] { return PartialProgramEnumDecl(S("E")); }, "  enum E;\n"},
    {"Let", 0,
     [] {
       // The holder is gone when the lambda returns, yet the binder's type is printed later. This
       // works only if the binder keeps a reference of its own, so the holder releases just the
       // one made here. The untyped binder y prints without a colon.
       HeldAtype z(TZ());
       return PartialProgramLet(S("f"), ParsedTypeBinderCons(S("A"), KindStar(), nullptr),
                                ParsedBinderCons(S("x"), z.get(), ParsedBinderCons(S("y"), nullptr, nullptr)),
                                AB(PBO_ADD, AV("x"), AV("y")));
     },
     "/*@ Let f({A :: *}; x : Z, y) =\n      x + y */\n"},
    {"LetWithoutTypeBinders", 2,
     [] { return PartialProgramLet(S("g"), nullptr, nullptr, ParsedAssertionEmp()); },
     "  /*@ Let g() =\n        emp */\n"},
    {"FuncDefWithSpec", 0,
     [] { return PartialProgramFuncDef(IntFn("f", Params({IntX()})), OneSpec(nullptr)); },
     "int f(int x)\n/*@\n    Require x > 0\n    Ensure emp */\n{\n"},
    {"FuncDefWithoutSpec", 0,
     [] { return PartialProgramFuncDef(IntFn("f", Params({IntX()})), nullptr); },
     "int f(int x) {\n"},
    {"FuncDeclWithSpec", 0,
     [] { return PartialProgramFuncDecl(IntFn("f", Params({IntX()})), OneSpec("s")); },
     "int f(int x)\n/*@ s\n   \n    Require x > 0\n    Ensure emp */\n;\n"},
    {"FuncDeclWithoutSpec", 0,
     [] { return PartialProgramFuncDecl(TN(PBT_VOID, Fn(Ptr(Id("g")), nullptr)), nullptr); },
     "void (*g)();\n"},
    {"ExternCoqTypedef", 0, [] { return PartialProgramExternCoqTypedef(S("T"), TList(TZ())); },
     "/*@ Extern Coq T := (list Z) */\n"},
    {"ExternCoqTerms", 0,
     [] {
       // The arrow is parenthesized as a unit, giving `(A -> Z)`, and the type binder goes in
       // front as `{A} ->`. The second term has no type binders, so its type follows the colon
       // directly. Both holders end with the lambda, before the item is printed.
       HeldAtype fn(AtypeNewArrow(AtypeNewQuantVar("A", nullptr), TZ()));
       HeldAtype z(TZ());
       return PartialProgramExternCoqTerms(ParsedExternTermNew(
           S("f"), ParsedTypeBinderCons(S("A"), nullptr, nullptr), fn.get(),
           ParsedExternTermNew(S("g"), nullptr, z.get(), nullptr)));
     },
     "/*@ Extern Coq (f : {A} -> (A -> Z)) (g : Z) */\n"},
    {"ExternCoqTypes", 0,
     [] {
       // A binder with a kind prints it after `::`, while one with a null kind prints its name
       // alone, so the two come out as `(A :: *)` and `(B)`.
       return PartialProgramExternCoqTypes(
           ParsedTypeBinderCons(S("A"), KindStar(), ParsedTypeBinderCons(S("B"), nullptr, nullptr)));
     },
     "/*@ Extern Coq (A :: *) (B) */\n"},
    {"ExternCoqField", 0,
     [] {
       // Built like a term of the Extern Coq row, but the item kind adds the word `Field`.
       HeldAtype z(TZ());
       return PartialProgramExternCoqField(ParsedExternTermNew(S("f"), nullptr, z.get(), nullptr));
     },
     "/*@ Extern Coq Field (f : Z) */\n"},
    {"ExternCoqRecord", 0,
     [] {
       // Each field's type has its own holder because both are handed to binders that outlive this
       // lambda. Unlike the binders of a Let, the fields are printed one per line, each closed by
       // a semicolon.
       HeldAtype z(TZ());
       HeldAtype a(AtypeNewQuantVar("A", nullptr));
       return PartialProgramExternCoqRecord(
           ParsedTypeBinderCons(S("A"), nullptr, nullptr), S("R"), S("mk"),
           ParsedBinderCons(S("x"), z.get(), ParsedBinderCons(S("y"), a.get(), nullptr)));
     },
     "/*@ Extern Coq Record (A) R mk {\n      x : Z;\n      y : A;\n} */\n"},
};

TEST_F(PrintItemTest, EveryItemKind) {
  for (const ItemCase &c : kItemCases) {
    // The expectations below don't stop the loop, so several rows can fail in one run. The trace
    // names the row each failure belongs to.
    SCOPED_TRACE(c.name);
    HeldItem item(c.build());
    PrintIndentLevel = c.indent;
    // The kind number is read from the item, so the rows pin the text after the header and not the
    // numbers. The golden streams spell out numbers for the kinds they use.
    EXPECT_EQ(Dump(item.get()), NoRange(item->kind) + c.want);
    // Some items print inner lines deeper than their own, such as struct members at 4 for a struct
    // at 2. Whatever the printer does to the global level meanwhile, it must be back at the
    // starting value afterwards.
    EXPECT_EQ(PrintIndentLevel, c.indent);
  }
}

TEST_F(PrintItemTest, HeaderCarriesTheRange) {
  HeldItem item(PartialProgramBreak());
  // The arguments are start line, start column, end line and end column. Four different values
  // make any swap visible in the header.
  PartialProgramSetRange(item.get(), 3, 4, 5, 6);
  EXPECT_EQ(Dump(item.get()), "(pp type 4 start at line 3, column 4, end at line 5, column 6) break;\n");
  // PartialProgramPrintStdout must write the same bytes as the stream version. The flush pushes
  // out text still held in the stdio buffer before the capture is read.
  testing::internal::CaptureStdout();
  PartialProgramPrintStdout(item.get());
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), Dump(item.get()));
}

TEST_F(PrintItemTest, UnknownKindPrintsOnlyTheHeader) {
  HeldItem item(PartialProgramDo());
  // Only the tag changes; the contents stay those of a do item. One value is positive and one
  // negative, so neither direction may lead the printer past the header.
  item->kind = 48;
  EXPECT_EQ(Dump(item.get()), NoRange(48));
  item->kind = -1;
  EXPECT_EQ(Dump(item.get()), NoRange(-1));
  // The real kind is put back before the holder frees the item, so PartialProgramFree sees the
  // kind it was built with.
  item->kind = PP_DO;
}

// A function definition as the parser delivers it: the head with its
// specification, then one item per statement piece. The dump shows each
// item on its own line, at the indentation a reader of the stream keeps.
TEST_F(PrintItemTest, GoldenStreamOfAFunction) {
  // Stays alive for the whole test, so the binder's type is valid while the items are printed and
  // freed.
  HeldAtype z(TZ());
  // The level is stored next to each item because printing an item leaves the global level
  // unchanged. The vector holds raw pointers, which the last line of the test frees.
  std::vector<std::pair<int32_t, PartialProgram *>> items;
  auto add = [&](int32_t indent, PartialProgram *item, int32_t l1, int32_t c1, int32_t l2, int32_t c2) {
    PartialProgramSetRange(item, l1, c1, l2, c2);
    items.push_back({indent, item});
  };
  // Null parts of the specification leave no line in the output: only the name, With, Require and
  // Ensure appear. The comparisons under PBO_LAND need no parentheses because they bind tighter
  // than `&&`.
  ParsedFuncSpec *spec = ParsedFuncSpecNew(
      S("max_spec"), nullptr, nullptr, ParsedBinderCons(S("m"), z.get(), nullptr),
      AB(PBO_LAND, AB(PBO_EQ, AV("a"), AV("m")), ParsedAssertionEmp()),
      AB(PBO_LAND, AB(PBO_GE, ParsedAssertionReturn(), AV("m")),
         AB(PBO_GE, ParsedAssertionReturn(), AV("b"))),
      nullptr);
  add(0, PartialProgramFuncDef(IntFn("max", Params({TN(PBT_INT, Id("a")), TN(PBT_INT, Id("b"))})),
                               ParsedFuncSpecCons(spec, nullptr)),
      1, 0, 5, 1);
  add(0, PartialProgramBlockBegin(), 6, 0, 6, 1);
  add(2, PartialProgramDeclaration(0, ParsedTypeSpecBasic(PBT_INT),
                                   ParsedInitDeclaratorNew(Id("r"), ParsedInitializerExpr(V("a")), nullptr)),
      7, 2, 7, 12);
  // The condition shows two pairs of parentheses, `if ((r < b))`: one from the if and one that a
  // binary expression in C code puts round itself.
  add(2, PartialProgramIf(Bin(PBO_LT, V("r"), V("b"))), 8, 2, 8, 12);
  add(4, PartialProgramExprStmt(ParsedCommandAssign(PAO_ASSIGN, V("r"), V("b"))), 9, 4, 9, 10);
  add(2, PartialProgramAssert(ParsedAssertItemNew(nullptr, AB(PBO_GE, AV("r"), AV("m")), 1, nullptr, nullptr),
                              nullptr, nullptr),
      10, 2, 10, 20);
  add(2, PartialProgramReturn(V("r")), 11, 2, 11, 11);
  add(0, PartialProgramBlockEnd(), 12, 0, 12, 1);

  std::string dump;
  for (auto &[indent, item] : items) {
    // Has to be set before each dump, or the item would print at the level of the one before it.
    PrintIndentLevel = indent;
    dump += Dump(item);
  }
  // Indentation comes after the header's closing space. Level 2 therefore shows three spaces
  // before `int r`, and level 4 shows five before `r = b`.
  EXPECT_EQ(dump,
            "(pp type 40 start at line 1, column 0, end at line 5, column 1) int max(int a, int b)\n"
            "/*@ max_spec\n"
            "    With (m : Z)\n"
            "    Require a == m && emp\n"
            "    Ensure __return >= m && __return >= b */\n"
            "{\n"
            "(pp type 17 start at line 6, column 0, end at line 6, column 1) {\n"
            "(pp type 2 start at line 7, column 2, end at line 7, column 12)   int r = a;\n"
            "(pp type 10 start at line 8, column 2, end at line 8, column 12)   if ((r < b))\n"
            "(pp type 3 start at line 9, column 4, end at line 9, column 10)     r = b;\n"
            "(pp type 19 start at line 10, column 2, end at line 10, column 20)   /*@ r >= m;*/\n"
            "(pp type 8 start at line 11, column 2, end at line 11, column 11)   return r;\n"
            "(pp type 18 start at line 12, column 0, end at line 12, column 1) }\n");
  // A failed EXPECT_EQ doesn't leave the test, so this loop also runs after a mismatch.
  for (auto &[indent, item] : items) PartialProgramFree(item);
}

// Logic declarations and type definitions at file scope, in one stream.
TEST_F(PrintItemTest, GoldenStreamOfDeclarations) {
  std::vector<PartialProgram *> items;
  items.push_back(PartialProgramDirective(ParsedDirectiveLineMarker(1, S("list.h"))));
  // The member's type names struct node without holding its definition, so the tree has no cycle
  // although the struct points to itself. The final 0 leaves out the field_strategy note that the
  // StructDef row gets with 1.
  items.push_back(PartialProgramStructDef(
      S("node"), Params({TN(PBT_INT, Id("value")),
                         ParsedTypeNameNew(ParsedTypeSpecStruct(S("node")), Ptr(Id("next")))}),
      0));
  items.push_back(PartialProgramExternCoqTypes(ParsedTypeBinderCons(S("list"), KindArrow(KindStar(), KindStar()), nullptr)));
  // Shows where annotation parentheses appear. `&&` binds tighter than `||`, so the left side has
  // none, while the quantifier on the right is wrapped because its body would otherwise run on to
  // the end. A store with a null type prints two arguments, `store(p, q)`.
  items.push_back(PartialProgramLet(
      S("listrep"), nullptr,
      ParsedBinderCons(S("p"), nullptr, nullptr),
      AB(PBO_LOR, AB(PBO_LAND, AB(PBO_EQ, AV("p"), AI(0)), ParsedAssertionEmp()),
         Exists("q", AB(PBO_MUL, ParsedAssertionStore(nullptr, AV("p"), AV("q")),
                        App(AV("listrep"), {AV("q")}))))));
  // Require and Ensure print the same text but get separate trees, since each is handed to the
  // specification as its own part.
  items.push_back(PartialProgramFuncDecl(
      TN(PBT_INT, Fn(Id("length"), Params({ParsedTypeNameNew(ParsedTypeSpecStruct(S("node")), Ptr(Id("p")))}))),
      ParsedFuncSpecCons(ParsedFuncSpecNew(nullptr, nullptr, nullptr, nullptr,
                                           App(AV("listrep"), {AV("p")}),
                                           App(AV("listrep"), {AV("p")}), nullptr),
                         nullptr)));
  std::string dump;
  // No level is set here; the 0 from SetUp holds for all items because each print restores it.
  for (PartialProgram *item : items) dump += Dump(item);
  EXPECT_EQ(dump,
            NoRange(1) + "# 1 \"list.h\"\n" +
            NoRange(33) + "struct node\n{\n  int value;\n  struct node (*next);\n};\n" +
            NoRange(44) + "/*@ Extern Coq (list :: (* => *)) */\n" +
            NoRange(39) + "/*@ Let listrep(p) =\n      p == 0 && emp || (exists q, store(p, q) * listrep(q)) */\n" +
            NoRange(41) + "int length(struct node (*p))\n/*@\n    Require listrep(p)\n    Ensure listrep(p) */\n;\n");
  for (PartialProgram *item : items) PartialProgramFree(item);
}

}  // namespace
