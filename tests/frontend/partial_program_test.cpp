/*
 * Builds parser items of all the kinds, checks the fields that consumers read, and frees the items
 * so that a leak checker can tell whether each part went with its owner. A table of named builders
 * drives the construction test and the kind-code test, and small helpers supply it with nested
 * payloads. An item takes over the lists, names and trees handed to its constructor, so a test
 * frees the item alone, plus whatever parts it detached first by clearing their slots. The current
 * file and location are shared global state: the fixture sets them before each test, and the range
 * setter and the include rows read them.
 */
#include "frontend/partial_program.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compiler/logic_type.h"
#include "tree_builders.h"
#include "tree_shape.h"

using namespace tree_builders;
using tree_shape::Loc;
// Both Names: the builder of a list and the printer of one.
using tree_builders::Names;
using tree_shape::Names;

namespace {

// One test switches the current file to another name, so the state is set again before each test
// instead of once for the whole suite. A test written without this fixture would depend on
// whichever test ran before it.
class PartialProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    // PartialProgramSetRange receives only lines and columns and takes the file name from here,
    // which is why a range set to 4, 2 is expected to read "@unit.c:4:2".
    SetCurrentFileName("unit.c");
    SetCurrentLocation("unit.c", 3, 4);
  }
};

// Two linked items with opposite contents: the head has names, by-names and selectors, while the
// tail has null in those slots. One release therefore meets both filled and null slots, and has to
// follow the next pointer as well.
ParsedAssertItem *Items() {
  ParsedAssertItem *items = ParsedAssertItemNew(Names({"a"}), ParsedAssertionEmp(), 0, Names({"l1"}),
                                                ParsedAssertItemNew(nullptr, ParsedAssertionTrue(), 1,
                                                                    nullptr, nullptr));
  // The constructor has no parameters for these three slots, so they are filled afterwards;
  // otherwise the release of an item would not be exercised for them.
  items->spec_selectors = Names({"s"});
  items->branch_selectors = Names({"b"});
  items->spec_name = S("s");
  return items;
}

// Stands for two transitions, "a b ==> c" followed by "d ==> e". The last argument is the next
// cell, so the second transition is the inner call.
ParsedCaseTransition *Transitions() {
  return ParsedCaseTransitionNew(Names({"a", "b"}), S("c"),
                                 ParsedCaseTransitionNew(Names({"d"}), S("e"), nullptr));
}

// The head `int f(int)`. Declarators nest from the name outwards: the identifier f is innermost
// and the function declarator wraps it together with the parameters, whose single entry has a type
// but no name.
ParsedTypeName *FunctionHead() {
  ParsedVarDeclList *params = ParsedVarDeclListCons(ParsedVarDeclNew(IntTypeName()), nullptr);
  return ParsedTypeNameNew(ParsedTypeSpecBasic(PBT_INT),
                           ParsedDeclaratorFunction(ParsedDeclaratorIdent(S("f")), params));
}

// The first specification fills all seven constructor arguments and the second gives only a name,
// leaving six null. Releasing the list covers a full and a nearly empty entry in one pass.
ParsedFuncSpecList *Specs() {
  ParsedFuncSpec *spec = ParsedFuncSpecNew(
      S("main"), S("base"), ParsedTypeBinderCons(S("A"), KindStar(), nullptr),
      ParsedBinderCons(S("n"), nullptr, nullptr), ParsedAssertionEmp(), ParsedAssertionEmp(),
      ParsedArrayDeclNew(S("a"), IntTypeName(), ParsedAssertionVar(S("n")), nullptr));
  return ParsedFuncSpecCons(spec, ParsedFuncSpecCons(ParsedFuncSpecNew(S("named"), nullptr, nullptr,
                                                                       nullptr, nullptr, nullptr,
                                                                       nullptr),
                                                     nullptr));
}

// A new reference that the item takes over.
Atype *NewType() { return AtypeNewUnifVarCopyName("T", nullptr); }

ParsedExternTerm *Terms() {
  Atype *t = NewType();
  ParsedExternTerm *terms = ParsedExternTermsFromNames(
      Cells({"x", "y"}), ParsedTypeBinderCons(S("A"), KindStar(), nullptr), t, nullptr);
  // The terms for x and y were built from this one type and must hold references of their own,
  // because the local one is dropped here. Leaving the release out would leak the type; the
  // typedef row differs in passing NewType() straight to an item that takes the reference over.
  AtypeRelease(t);
  return terms;
}

// Follows the same reference rule as Terms: two fields, f and g, share one type, and the local
// reference is given up once the binders exist.
ParsedBinder *Fields() {
  Atype *t = NewType();
  ParsedBinder *fields = ParsedBindersFromNames(Cells({"f", "g"}), t, nullptr);
  AtypeRelease(t);
  return fields;
}

// The builder is a function, not a finished item, so nothing is allocated while the table is
// initialized and each call yields a fresh item. The kind-code test can then read the kind column
// without building or freeing anything.
struct ItemCase {
  const char *name;
  std::function<PartialProgram *()> build;
  int32_t kind;
};

// Every kind with every payload slot filled, so that LeakSanitizer sees the
// release of each part.
const ItemCase kEveryKind[] = {
    {"ProofTag", [] { return PartialProgramProofTag(ParsedProofTagProof(S("lemma"), 1, 2)); },
     PP_PROOF_TAG},
    {"Directive",
     [] {
       ParsedDirective *d = ParsedDirectiveInclude(S("a.h"));
       // The include constructor takes only the path, so its location is attached by hand. The
       // copy is made when the builder runs, after SetUp has set the current location, and is
       // released with the directive.
       d->include.path_loc = CopyCurrentLocation();
       return PartialProgramDirective(d);
     },
     PP_DIRECTIVE},
    {"Declaration",
     [] {
       // Corresponds to `struct S { int; } s = {1}, *p;`. The struct body, the braced initializer
       // and a second declarator without an initializer give the release several levels to descend
       // through.
       return PartialProgramDeclaration(
           0,
           ParsedTypeSpecStructDef(S("S"),
                                   ParsedVarDeclListCons(ParsedVarDeclNew(IntTypeName()), nullptr), 0),
           ParsedInitDeclaratorNew(
               ParsedDeclaratorIdent(S("s")),
               ParsedInitializerList(ParsedInitItemNew(ParsedInitializerExpr(Int(1)), nullptr)),
               ParsedInitDeclaratorNew(ParsedDeclaratorPointer(ParsedDeclaratorIdent(S("p"))), nullptr,
                                       nullptr)));
     },
     PP_DECLARATION},
    {"ExprStmt",
     [] { return PartialProgramExprStmt(ParsedCommandAssign(PAO_ASSIGN, VarAt("x", 1, 1), Int(2))); },
     PP_EXPR_STMT},
    {"Break", [] { return PartialProgramBreak(); }, PP_BREAK},
    {"Goto", [] { return PartialProgramGoto(S("out")); }, PP_GOTO},
    {"Label", [] { return PartialProgramLabel(S("out")); }, PP_LABEL},
    {"Continue", [] { return PartialProgramContinue(Transitions()); }, PP_CONTINUE},
    {"Return", [] { return PartialProgramReturn(Int(0)); }, PP_RETURN},
    {"ReturnBy", [] { return PartialProgramReturnBy(VarAt("r", 1, 1), Names({"lemma"})); }, PP_RETURN},
    {"While", [] { return PartialProgramWhile(VarAt("c", 1, 1)); }, PP_WHILE},
    {"If", [] { return PartialProgramIf(VarAt("c", 1, 1)); }, PP_IF},
    {"Else", [] { return PartialProgramElse(1); }, PP_ELSE},
    {"Do", [] { return PartialProgramDo(); }, PP_DO},
    {"For",
     [] {
       // Corresponds to `for (T i = 0; i < 9; i++)`, using the declaration form of the first
       // clause; a typedef name as its type adds one more owned string.
       return PartialProgramFor(
           ParsedForInitDeclaration(ParsedTypeSpecTypedefName(S("T")),
                                    ParsedInitDeclaratorNew(ParsedDeclaratorIdent(S("i")),
                                                            ParsedInitializerExpr(Int(0)), nullptr)),
           ParsedExprBinary(PBO_LT, VarAt("i", 1, 1), Int(9)),
           ParsedCommandFromExpr(ParsedExprUnary(PUO_POST_INC, VarAt("i", 1, 1))));
     },
     PP_FOR},
    {"Switch", [] { return PartialProgramSwitch(VarAt("x", 1, 1)); }, PP_SWITCH},
    {"Case", [] { return PartialProgramCase(Int(3)); }, PP_CASE},
    {"Default", [] { return PartialProgramDefault(); }, PP_DEFAULT},
    {"BlockBegin", [] { return PartialProgramBlockBegin(); }, PP_BLOCK_BEGIN},
    {"BlockEnd", [] { return PartialProgramBlockEnd(); }, PP_BLOCK_END},
    {"Assert", [] { return PartialProgramAssert(Items(), Names({"b1", "b2"}), S("here")); },
     PP_ASSERT},
    {"Inv", [] { return PartialProgramInv(Items(), Transitions()); }, PP_INV},
    {"WhichImplies",
     [] {
       return PartialProgramWhichImplies(ParsedAssertionEmp(), Names({"l1"}), ParsedAssertionTrue(),
                                         Names({"l2"}), Names({"b1"}), Names({"b2"}));
     },
     PP_WHICH_IMPLIES},
    {"ProofLine", [] { return PartialProgramProofLine(S("Proof. auto. Qed.")); }, PP_PROOF_LINE},
    {"FillInv", [] { return PartialProgramFillInv(); }, PP_FILL_INV},
    {"PrintAssertion", [] { return PartialProgramPrintAssertion(1, S("print_internal")); },
     PP_PRINT_ASSERTION},
    {"DoStrategy", [] { return PartialProgramDoStrategy(S("s"), Names({"b1", "b2"})); },
     PP_DO_STRATEGY},
    {"Given",
     [] {
       // Arguments are the name, the optional source name and the next entry, so this is x from z
       // followed by y with no source.
       return PartialProgramGiven(ParsedGivenNew(S("x"), S("z"), ParsedGivenNew(S("y"), nullptr, nullptr)),
                                  Names({"b"}));
     },
     PP_GIVEN},
    {"CaseTransition", [] { return PartialProgramCaseTransition(Transitions()); },
     PP_CASE_TRANSITION},
    {"Empty", [] { return PartialProgramEmpty(); }, PP_EMPTY},
    {"BranchName",
     [] {
       // The second case has names but no assertion, a combination that the release must accept.
       return PartialProgramBranchName(ParsedBranchCaseNew(
           Names({"a"}), ParsedAssertionEmp(), ParsedBranchCaseNew(Names({"b"}), nullptr, nullptr)));
     },
     PP_BRANCH_NAME},
    {"BranchClear", [] { return PartialProgramBranchClear(Names({"a", "b"})); }, PP_BRANCH_CLEAR},
    {"BranchJoin",
     [] {
       return PartialProgramBranchJoin(Names({"a", "b"}), S("c"), ParsedAssertionEmp(), 0,
                                       Names({"l"}));
     },
     PP_BRANCH_JOIN},
    {"Destruct",
     [] {
       return PartialProgramDestruct(Names({"all"}),
                                     ParsedBranchCaseNew(Names({"a"}), ParsedAssertionEmp(), nullptr));
     },
     PP_DESTRUCT},
    {"StructDef",
     [] {
       return PartialProgramStructDef(
           S("S"), ParsedVarDeclListCons(ParsedVarDeclNew(IntTypeName()), nullptr), 1);
     },
     PP_STRUCT_DEF},
    {"UnionDef",
     [] {
       return PartialProgramUnionDef(S("U"),
                                     ParsedVarDeclListCons(ParsedVarDeclNew(IntTypeName()), nullptr));
     },
     PP_UNION_DEF},
    {"EnumDef",
     [] {
       return PartialProgramEnumDef(S("E"), ParsedEnumeratorNew(S("A"), 1, 1, 1, nullptr, nullptr));
     },
     PP_ENUM_DEF},
    {"StructDecl", [] { return PartialProgramStructDecl(S("S")); }, PP_STRUCT_DECL},
    {"UnionDecl", [] { return PartialProgramUnionDecl(S("U")); }, PP_UNION_DECL},
    {"EnumDecl", [] { return PartialProgramEnumDecl(S("E")); }, PP_ENUM_DECL},
    {"Let",
     [] {
       Atype *t = NewType();
       PartialProgram *item = PartialProgramLet(
           S("p"), ParsedTypeBinderCons(S("A"), KindStar(), nullptr),
           ParsedBinderCons(S("x"), t, nullptr), ParsedAssertionEmp());
       // The binder for x was given this type and keeps its own reference, so the local one has to
       // be dropped before the item is returned.
       AtypeRelease(t);
       return item;
     },
     PP_LET},
    {"FuncDef", [] { return PartialProgramFuncDef(FunctionHead(), Specs()); }, PP_FUNC_DEF},
    {"FuncDecl", [] { return PartialProgramFuncDecl(FunctionHead(), Specs()); }, PP_FUNC_DECL},
    {"ExternCoqTypedef", [] { return PartialProgramExternCoqTypedef(S("T"), NewType()); },
     PP_EXTERN_COQ_TYPEDEF},
    {"ExternCoqTerms", [] { return PartialProgramExternCoqTerms(Terms()); }, PP_EXTERN_COQ_TERMS},
    {"ExternCoqTypes",
     [] {
       return PartialProgramExternCoqTypes(ParsedTypeBindersFromNames(Cells({"A", "B"}), KindStar(), nullptr));
     },
     PP_EXTERN_COQ_TYPES},
    {"ExternCoqField", [] { return PartialProgramExternCoqField(Terms()); }, PP_EXTERN_COQ_FIELD},
    {"ExternCoqRecord",
     [] {
       return PartialProgramExternCoqRecord(ParsedTypeBinderCons(S("A"), KindStar(), nullptr), S("R"),
                                            S("mkR"), Fields());
     },
     PP_EXTERN_COQ_RECORD},
};

// No expectation here can see a missed release; that part of the test counts only when it runs
// under a leak checker. The expectations themselves cover the kind and the fields common to all
// items.
TEST_F(PartialProgramTest, EveryKindIsBuiltZeroedAndReleasedCompletely) {
  for (const ItemCase &c : kEveryKind) {
    SCOPED_TRACE(c.name);
    PartialProgram *item = c.build();
    EXPECT_EQ(item->kind, c.kind);
    // These four fields lie outside the payload and no constructor takes them as arguments, so
    // they must start out null whatever the kind.
    EXPECT_EQ(item->spec_selectors, nullptr);
    EXPECT_EQ(item->branch_selectors, nullptr);
    EXPECT_EQ(item->start, nullptr);
    EXPECT_EQ(item->end, nullptr);
    // Filling the common slots and the range makes the free below release them together with the
    // payload, for each kind in turn.
    item->spec_selectors = Names({"s"});
    item->branch_selectors = Names({"b"});
    PartialProgramSetRange(item, 1, 0, 2, 5);
    PartialProgramFree(item);
  }
}

// Together with the table this shows that the kind codes run from 0 to 47 without a gap. The table
// has 48 rows but 47 distinct kinds, since Return and ReturnBy share PP_RETURN, and PP_ASM
// supplies the last one. A new kind needs a row here, a larger array and a higher bound; a code of
// 48 would index past the end of the array.
TEST_F(PartialProgramTest, KindCodesCoverAllFortyEightItems) {
  bool seen[48] = {};
  for (const ItemCase &c : kEveryKind) seen[c.kind] = true;
  seen[PP_ASM] = true;  // made by the inline-assembly support
  for (int kind = 0; kind < 48; kind++) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(seen[kind]);
  }
  EXPECT_EQ(PP_ASM, 47);
}

TEST_F(PartialProgramTest, PayloadsKeepTheirOrder) {
  // Several arguments share a type, so swapping two of them would still compile. The distinct
  // names l1, l2, b1 and b2 make such a swap visible. The order is source, its by-names, target,
  // its by-names, and then the selectors before and after.
  PartialProgram *which = PartialProgramWhichImplies(ParsedAssertionEmp(), Names({"l1"}),
                                                     ParsedAssertionTrue(), Names({"l2"}),
                                                     Names({"b1"}), Names({"b2"}));
  EXPECT_EQ(which->which_implies.source->kind, PA_EMP);
  EXPECT_EQ(which->which_implies.target->kind, PA_TRUE);
  EXPECT_EQ(Names(which->which_implies.source_by), "[l1]");
  EXPECT_EQ(Names(which->which_implies.target_by), "[l2]");
  EXPECT_EQ(Names(which->which_implies.selectors_before), "[b1]");
  EXPECT_EQ(Names(which->which_implies.selectors_after), "[b2]");
  PartialProgramFree(which);

  // A bare `return;` has the same kind as one with a value and is recognized by its null
  // expression.
  PartialProgram *ret = PartialProgramReturn(nullptr);
  EXPECT_EQ(ret->kind, PP_RETURN);
  EXPECT_EQ(ret->ret.expr, nullptr);
  EXPECT_EQ(ret->ret.by_names, nullptr);
  PartialProgramFree(ret);

  // The table builds a join with a target and flag 0; this one takes the opposite choices, with no
  // target and flag 1.
  PartialProgram *join = PartialProgramBranchJoin(Names({"a"}), nullptr, ParsedAssertionEmp(), 1, nullptr);
  EXPECT_EQ(join->branch_join.plain, 1);
  EXPECT_EQ(join->branch_join.target, nullptr);
  PartialProgramFree(join);

  PartialProgram *els = PartialProgramElse(0);
  EXPECT_EQ(els->flag, 0);
  PartialProgramFree(els);

  // A null field list is kept as null, not replaced by an empty list, and the flag is stored
  // independently of it.
  PartialProgram *def = PartialProgramStructDef(S("S"), nullptr, 1);
  EXPECT_EQ(def->record.field_strategy, 1);
  EXPECT_EQ(def->record.fields, nullptr);
  PartialProgramFree(def);
}

TEST_F(PartialProgramTest, SetRangeUsesTheCurrentFileAndReplacesTheOldRange) {
  PartialProgram *item = PartialProgramEmpty();
  PartialProgramSetRange(item, 4, 2, 4, 3);
  EXPECT_EQ(Loc(item->start), "@unit.c:4:2");
  EXPECT_EQ(Loc(item->end), "@unit.c:4:3");
  // Changing the file between two calls on one item shows that the name is read at the time of the
  // call. The second call also has to release the first pair of locations, which a leak checker
  // would otherwise report.
  SetCurrentFileName("other.h");
  PartialProgramSetRange(item, 7, 0, 9, 1);
  EXPECT_EQ(Loc(item->start), "@other.h:7:0");
  EXPECT_EQ(Loc(item->end), "@other.h:9:1");
  PartialProgramFree(item);
  // Both functions must accept a null item and do nothing.
  PartialProgramSetRange(nullptr, 1, 1, 1, 1);
  PartialProgramFree(nullptr);
}

// The hand-over protocol in both halves is to copy the pointer, null the slot, and then free the
// item. The taker becomes responsible for freeing the part.
TEST_F(PartialProgramTest, ConsumersTakePartsByClearingTheirSlots) {
  // The statement lowering takes the invariant's items and the selectors.
  PartialProgram *inv = PartialProgramInv(Items(), Transitions());
  inv->spec_selectors = Names({"s"});
  ParsedAssertItem *items = inv->inv.items;
  StringList *selectors = inv->spec_selectors;
  // Without these two assignments the free below would release both lists, and the reads after it
  // would touch freed memory. The transitions stay in their slot and go with the item.
  inv->inv.items = nullptr;
  inv->spec_selectors = nullptr;
  PartialProgramFree(inv);
  EXPECT_EQ(Names(items->case_names), "[a]");  // still alive with its taker
  EXPECT_EQ(Names(selectors), "[s]");
  ParsedAssertItemListFree(items);
  StringListFree(selectors);

  // A declaration handler takes the declarators; the specifier goes with the item.
  PartialProgram *decl = PartialProgramDeclaration(
      1, ParsedTypeSpecBasic(PBT_INT),
      ParsedInitDeclaratorNew(ParsedDeclaratorIdent(S("T")), nullptr, nullptr));
  ParsedInitDeclarator *declarators = decl->declaration.declarators;
  decl->declaration.declarators = nullptr;
  PartialProgramFree(decl);
  EXPECT_STREQ(ParsedDeclaratorName(declarators->declarator), "T");
  ParsedInitDeclaratorListFree(declarators);
}

// Release is chosen by the kind, so relabelling an empty item sends its null payload through the
// branch for each code. This works only because PartialProgramEmpty leaves the payload zeroed.
TEST_F(PartialProgramTest, EmptySlotsAreFine) {
  for (int32_t kind = 0; kind < 48; kind++) {
    SCOPED_TRACE(kind);
    PartialProgram *item = PartialProgramEmpty();
    item->kind = kind;  // every payload word is null
    PartialProgramFree(item);
  }
}

TEST_F(PartialProgramTest, DirectivesAndProofTags) {
  struct Case {
    const char *name;
    std::function<ParsedDirective *()> build;
    int32_t kind;
  };
  const Case directives[] = {
      {"Include",
       [] {
         ParsedDirective *d = ParsedDirectiveInclude(S("a.h"));
         d->include.path_loc = CopyCurrentLocation();
         return d;
       },
       PDIR_INCLUDE},
      {"Raw", [] { return ParsedDirectiveRaw(PRAW_IMPORT_LEAN, S("import Foo")); }, PDIR_RAW},
      {"CoqName", [] { return ParsedDirectiveCoqName(S("f"), S(":= g")); }, PDIR_COQ_NAME},
      {"LeanName", [] { return ParsedDirectiveLeanName(S("f"), S(":= g")); }, PDIR_LEAN_NAME},
      {"StrategyName", [] { return ParsedDirectiveStrategyName(S("f"), S(":= g")); },
       PDIR_STRATEGY_NAME},
      {"StrategyNoAt", [] { return ParsedDirectiveStrategyNoAt(S("f")); }, PDIR_STRATEGY_NO_AT},
      {"EndPredicateDef", [] { return ParsedDirectiveEndPredicateDef(); }, PDIR_END_PREDICATE_DEF},
      {"IncludeStrategies", [] { return ParsedDirectiveIncludeStrategies(S("x.strategies")); },
       PDIR_INCLUDE_STRATEGIES},
      {"LineMarker", [] { return ParsedDirectiveLineMarker(12, S("f.c")); }, PDIR_LINE_MARKER},
  };
  for (const Case &c : directives) {
    SCOPED_TRACE(c.name);
    PartialProgram *item = PartialProgramDirective(c.build());
    // The kind is read through the item, which shows that the directive was stored in its slot;
    // freeing the item then releases the directive too.
    EXPECT_EQ(item->directive->kind, c.kind);
    PartialProgramFree(item);
  }
  ParsedDirective *marker = ParsedDirectiveLineMarker(12, S("f.c"));
  EXPECT_EQ(marker->line_marker.line, 12);
  EXPECT_STREQ(marker->line_marker.file, "f.c");
  ParsedDirectiveFree(marker);
  ParsedDirectiveFree(nullptr);

  // Unlike the directive builders, these tags are created while the array is initialized, so each
  // must be freed exactly once, which the loop does by wrapping it in an item. For the Proof tag,
  // number holds the second argument, 6; the third one, 7, is not checked here.
  const struct { const char *name; ParsedProofTag *tag; int32_t kind; uint64_t number; } tags[] = {
      {"Check", ParsedProofTagCheck(3), PTAG_CHECK, 3},
      {"Step", ParsedProofTagStep(4), PTAG_STEP, 4},
      {"Symbolic", ParsedProofTagSymbolic(5), PTAG_SYMBOLIC, 5},
      {"Proof", ParsedProofTagProof(S("goal"), 6, 7), PTAG_PROOF, 6},
      {"End", ParsedProofTagEnd(), PTAG_END, 0},
  };
  for (const auto &c : tags) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.tag->kind, c.kind);
    EXPECT_EQ(c.tag->number, c.number);
    PartialProgramFree(PartialProgramProofTag(c.tag));  // the proof name goes with it
  }
  ParsedProofTagFree(nullptr);
}

// There is no direct constructor call for this kind here, so an empty item is relabelled. Its
// statement pointer is null, the same state that remains after a consumer has taken the statement.
TEST_F(PartialProgramTest, AsmItemWithoutStatementReleases) {
  PartialProgram *item = PartialProgramEmpty();
  item->kind = PP_ASM;
  PartialProgramFree(item);
}

}  // namespace
