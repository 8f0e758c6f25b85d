// The Auto-VC-Checking report: VC names, records and their blocks, the copy
// of the input with the blocks after their lines, the texts made when a
// record is added, origin notes, call contexts, and the exit handler in a
// child (also after a fatal error).
#include "SymExec/SymExec/AutoVcReport.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/middle_end/SymExecutor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/format_dispatch.h"
#include "assertions/inner_format.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "frontend/include.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/common/child_run.h"
#include "tests/common/temp_dir.h"

namespace {

// Takes over a heap string, copies it and frees the original, so results of VcName,
// ExistMappingText and the like can be compared in one expression without leaking. Null turns into
// "<null>", because building a std::string from a null pointer is undefined.
std::string Str(char *text) {
  std::string s = text != nullptr ? text : "<null>";
  free(text);
  return s;
}

// Renders one record into memory through open_memstream. The data pointer and size may only be
// relied on after a flush or close, so fclose must come before the string is built; the buffer
// then belongs to the caller and is freed here.
std::string PrintRecord(const VcReportRecord *record) {
  char *data = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&data, &size);
  VcReportRecordPrint(f, record);
  fclose(f);
  std::string s(data, size);
  free(data);
  return s;
}

// The report is on while the stream is open; ParasReset closes it.
class AutoVcReportTest : public TempDirTest {
 protected:
  AutoVcReportTest() : TempDirTest("orvo_autovc") {}
  void SetUp() override {
    TempDirTest::SetUp();
    // The open stream is what switches recording on: with a null stream VcReportRecordAdd drops
    // its record, so this must succeed before a test body runs.
    ParasAutoVCCheckingReportStream = fopen(Path("report.txt").c_str(), "w");
    ASSERT_NE(ParasAutoVCCheckingReportStream, nullptr);
  }
  void TearDown() override {
    AutoVcReportReset();
    // Closes the stream if it is still open; WriteReport leaves it null, which keeps it from being
    // closed a second time here.
    ParasReset();
    SetCurrentInputPath(nullptr);
    TempDirTest::TearDown();
  }
  // Writes the report and closes the stream, as the exit handler does.
  std::string WriteReport() {
    AutoVCCheckingReportWrite();
    // The close flushes stdio's buffer, without which the read below could see a short file.
    fclose(ParasAutoVCCheckingReportStream);
    ParasAutoVCCheckingReportStream = nullptr;
    return Read("report.txt");
  }
  // Adds a solver-check record with nothing but a mapping. The default mapping is deliberately not
  // empty: a record with an empty mapping prints the short form, without the leftover section that
  // Block() expects.
  static void Check(int32_t line, const char *name, const char *mapping = "m -> 1\n") {
    VcReportRecordAdd(line, name, nullptr, nullptr, nullptr, mapping, nullptr, nullptr);
  }
  // The text printed for a record from Check() with its default mapping. The two must be changed
  // together; the "(empty)" leftover stands for the null that Check() passes.
  static std::string Block(const char *name) {
    return std::string("/* !!!\nVC: ") + name +
           "\nNestedSolver first solve exist_mapping:\nm -> 1\n"
           "Leftover left Props after solve:\n(empty)\n!!! */\n";
  }
};

// Checks how names are put together: function, kind, counter, then a sub-number only when count is
// above 1, then the branch, then the suffix. With counter 3, count 2 and sub 0, VcName gives
// f_entail_wit_3_1_b and moves sub to 1; the next call gives f_entail_wit_3_2_b and moves it to 2.
// With count 1 sub stays as it was.
TEST_F(AutoVcReportTest, VcNames) {
  struct Case {
    const char *name;
    bool suffixed;
    const char *kind;
    // count and sub_before matter only for rows that go through VcName. VcNameSuffixed takes
    // neither, so the suffixed rows hold 0 there.
    int32_t counter, count, sub_before;
    const char *branch;
    const char *suffix;
    const char *want;
    int32_t sub_after;
  };
  const Case cases[] = {
      {"CountOne", false, "entail_wit", 3, 1, 0, nullptr, nullptr, "f_entail_wit_3", 0},
      {"CountOneBranch", false, "entail_wit", 3, 1, 0, "b", nullptr, "f_entail_wit_3_b", 0},
      {"CountTwoFirst", false, "entail_wit", 3, 2, 0, "b", nullptr, "f_entail_wit_3_1_b", 1},
      {"CountTwoSecond", false, "entail_wit", 3, 2, 1, "b", nullptr, "f_entail_wit_3_2_b", 2},
      {"CountTwoNoBranch", false, "return_wit", 1, 2, 0, nullptr, nullptr, "f_return_wit_1_1", 1},
      {"WhichImplies", false, "which_implies_wit", 2, 1, 0, nullptr, nullptr,
       "f_which_implies_wit_2", 0},
      {"Partial", true, "partial_solve_wit", 4, 0, 0, nullptr, nullptr, "f_partial_solve_wit_4", 0},
      {"PartialPure", true, "partial_solve_wit", 4, 0, 0, nullptr, "_pure",
       "f_partial_solve_wit_4_pure", 0},
      {"PartialPureBranch", true, "partial_solve_wit", 4, 0, 0, "b", "_pure",
       "f_partial_solve_wit_4_b_pure", 0},
      {"Call", true, "funccall_wit", 1, 0, 0, nullptr, nullptr, "f_funccall_wit_1", 0},
      {"CallBranch", true, "funccall_wit", 1, 0, 0, "b", nullptr, "f_funccall_wit_1_b", 0},
  };
  WitnessNamingBegin("f");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t sub = c.sub_before;
    std::string got = c.suffixed ? Str(VcNameSuffixed(c.kind, c.counter, c.branch, c.suffix))
                                 : Str(VcName(c.kind, c.counter, c.count, &sub, c.branch));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(sub, c.sub_after);
  }
  WitnessNamingEnd();
  // Once naming has ended there is no current function to start a name with, so both makers return
  // null rather than a partial name.
  int32_t sub = 0;
  EXPECT_EQ(VcName("entail_wit", 1, 1, &sub, nullptr), nullptr);
  EXPECT_EQ(VcNameSuffixed("funccall_wit", 1, nullptr, nullptr), nullptr);
}

TEST_F(AutoVcReportTest, BeginZeroesTheCountersAndRecordsNeedNameFunctionAndFile) {
  WitnessNamingBegin("f");
  *VcCounter(VC_COUNTER_ENTAIL) = 3;
  *VcCounter(VC_COUNTER_FUNC_CALL) = 2;
  // Begins a second function without ending the first: beginning alone must clear the counters, or
  // numbers from f would carry on into g.
  WitnessNamingBegin("g");
  for (int32_t k = 0; k < VC_COUNTER_COUNT; k++) {
    EXPECT_EQ(*VcCounter(static_cast<VcCounterKind>(k)), 0) << k;
  }
  Check(1, nullptr);  // no VC name
  EXPECT_EQ(VcReportRecords(), nullptr);
  Check(1, "g_entail_wit_1");
  ASSERT_NE(VcReportRecords(), nullptr);
  WitnessNamingEnd();
  Check(2, "g_entail_wit_2");  // no current function
  // The list still holds the single record of g_entail_wit_1, so the add made outside a function
  // was dropped.
  EXPECT_EQ(VcReportRecords()->next, nullptr);
  // A function is current again, so that the null stream below is the only reason left for a
  // record to be refused.
  WitnessNamingBegin("g");
  FILE *stream = ParasAutoVCCheckingReportStream;
  // The pointer is set aside, not closed, so the same open stream can be put back after the
  // refused add.
  ParasAutoVCCheckingReportStream = nullptr;
  Check(3, "g_entail_wit_3");  // report file closed
  ParasAutoVCCheckingReportStream = stream;
  EXPECT_EQ(VcReportRecords()->next, nullptr);
  // Texts are owned copies; missing ones become "(empty)".
  char name[] = "g_entail_wit_4";
  VcReportRecordAdd(4, name, "", nullptr, nullptr, nullptr, nullptr, "");
  // Changes the caller's buffer after the add; the record must still read g_entail_wit_4, which it
  // would not if it had kept the pointer.
  name[0] = 'X';
  // New records go to the end of the list, so the one just added follows the first.
  const VcReportRecord *r = VcReportRecords()->next;
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->vc_name, "g_entail_wit_4");
  // The add named no solver, and the record falls back to this one.
  EXPECT_STREQ(r->solver_name, "NestedSolver");
  for (const char *t : {r->binder_text, r->subst_text, r->mapping_text, r->leftover_text,
                        r->sep_text}) {
    EXPECT_STREQ(t, "(empty)");
  }
  EXPECT_EQ(r->is_call, 0);
  WitnessNamingEnd();
}

// Prints records built by hand, apart from VcReportRecordAdd, so it can also cover null and ""
// texts that the add would have turned into "(empty)". The texts are local arrays and nothing here
// frees a record.
TEST_F(AutoVcReportTest, RecordBlocks) {
  struct Case {
    const char *name;
    // Filled by position in the rows below: line, name, binders, solver, substitutions, mapping,
    // leftover, separation state, call flag, callee, With text, postcondition existentials, next.
    // A field added or moved in the struct shifts the texts without a compile error where the
    // types agree.
    VcReportRecord record;
    const char *want;
  };
  char vc[] = "f_entail_wit_1";
  char empty[] = "(empty)";
  char binders[] = "x : Z\nl : list Z";  // no closing newline: one is added
  // Holds a closing comment sign on purpose. The report is itself a C comment, so the printed text
  // must split the sign with a space, or the block would end early and the rest would spill into
  // the program text.
  char sep[] = "store(p, x) /* cell */\n";
  char subst[] = "v -> x\n";
  char mapping[] = "y -> x + 1\n    [x: declared in the antecedent]\n";
  // Given to the short-form row as well, where it must not show: with an "(empty)" mapping the
  // leftover section is left out even if there is leftover text.
  char leftover[] = "x > 0";
  char nested[] = "NestedSolver";
  char partial[] = "NestedSolverPartial";
  char callvc[] = "f_funccall_wit_1";
  char callee[] = "inc";
  char with[] = "  v -> 3\n";
  char posts[] = "  r";
  char blank[] = "";
  // The rows fix which sections appear. Binders, separation state and substitutions are skipped
  // when they have nothing to show; the mapping heading stays, with "(empty)" under it. Leftovers
  // appear only below a mapping that is not empty, and a null leftover then prints as "(empty)". A
  // call block keeps its With section even when blank but drops the one for postcondition
  // existentials.
  const Case cases[] = {
      {"CheckFull",
       {7, vc, binders, nested, subst, mapping, leftover, sep, 0, nullptr, nullptr, nullptr,
        nullptr},
       "/* !!!\nVC: f_entail_wit_1\n"
       "Antecedent binders (in context for this VC):\nx : Z\nl : list Z\n"
       "Separation-logic state (antecedent P):\nstore(p, x) /* cell * /\n"
       "EliminateLocal substitutions:\nv -> x\n"
       "NestedSolver first solve exist_mapping:\n"
       "y -> x + 1\n    [x: declared in the antecedent]\n"
       "Leftover left Props after solve:\nx > 0\n!!! */\n"},
      {"CheckSectionsSkippedAndShortForm",
       {7, vc, empty, nested, blank, empty, leftover, nullptr, 0, nullptr, nullptr, nullptr,
        nullptr},
       "/* !!!\nVC: f_entail_wit_1\n"
       "NestedSolver first solve exist_mapping:\n(empty)\n!!! */\n"},
      {"CheckEmptyLeftover",
       {7, vc, empty, nested, empty, mapping, nullptr, empty, 0, nullptr, nullptr, nullptr,
        nullptr},
       "/* !!!\nVC: f_entail_wit_1\n"
       "NestedSolver first solve exist_mapping:\n"
       "y -> x + 1\n    [x: declared in the antecedent]\n"
       "Leftover left Props after solve:\n(empty)\n!!! */\n"},
      {"CallWithPosts",
       {3, callvc, empty, partial, empty, mapping, leftover, empty, 1, callee, with, posts,
        nullptr},
       "/* !!!\nVC: f_funccall_wit_1   (call to inc)\n"
       "Callee With-variable instantiation:\n  v -> 3\n"
       "Postcondition existentials introduced:\n  r\n"
       "Residual side-condition (partial solve) exist_mapping:\n"
       "y -> x + 1\n    [x: declared in the antecedent]\n"
       "Leftover left Props after solve:\nx > 0\n!!! */\n"},
      {"CallWithoutPostsShort",
       {3, callvc, empty, partial, empty, empty, empty, empty, 1, callee, blank, empty, nullptr},
       "/* !!!\nVC: f_funccall_wit_1   (call to inc)\n"
       "Callee With-variable instantiation:\n(empty)\n"
       "Residual side-condition (partial solve) exist_mapping:\n(empty)\n!!! */\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrintRecord(&c.record), c.want);
  }
}

TEST_F(AutoVcReportTest, CopyOfTheInputWithBlocksAfterTheirLines) {
  // Long enough that a reader working through a small fixed buffer would have to join pieces;
  // counting a piece as a line would move the blocks that follow.
  const std::string longLine(1000, 'x');
  // Bytes kept as they are (a NUL, a carriage return); the last line has no
  // newline and gets one.
  const std::string first("int a;\0\r\n", 9);
  Write("prog.c", first + longLine + "\nint c;");
  SetCurrentInputPath(Path("prog.c").c_str());
  WitnessNamingBegin("f");
  Check(2, "f_entail_wit_1");
  Check(9, "f_entail_wit_2");  // past the last line
  Check(1, "f_entail_wit_3");
  Check(2, "f_entail_wit_4");  // same line: after the first one added
  Check(0, "f_entail_wit_5");  // no location: not in a copy
  WitnessNamingEnd();
  EXPECT_EQ(WriteReport(), first + Block("f_entail_wit_3") + longLine + "\n" +
                               Block("f_entail_wit_1") + Block("f_entail_wit_4") +
                               "int c;\n" + Block("f_entail_wit_2"));
  EXPECT_EQ(VcReportRecords(), nullptr);  // freed once written
}

TEST_F(AutoVcReportTest, InputThatCannotBeReadListsEveryRecord) {
  // A regular file used as a folder makes opening plain/prog.c fail whoever runs the test; taking
  // away read permission would not stop a privileged user.
  Write("plain", "not a folder\n");
  struct Case {
    const char *name;
    std::string path;
    std::string notice;
  };
  const Case cases[] = {
      {"NoPath", "", "/* !!! Auto-VC-Checking: input file path is unavailable. */\n"},
      {"Missing", Path("missing.c"),
       "/* !!! Auto-VC-Checking: cannot open input file " + Path("missing.c") + ". */\n"},
      {"Unreadable", Path("plain/prog.c"),
       "/* !!! Auto-VC-Checking: cannot open input file " + Path("plain/prog.c") + ". */\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The two resets bring each row back to a fresh start: no records, no sign of an earlier
    // write, and no open stream, including the one SetUp opened on this same path. Opening with
    // "w" then empties the file left by the row before.
    AutoVcReportReset();
    ParasReset();
    ParasAutoVCCheckingReportStream = fopen(Path("report.txt").c_str(), "w");
    ASSERT_NE(ParasAutoVCCheckingReportStream, nullptr);
    SetCurrentInputPath(c.path.empty() ? nullptr : c.path.c_str());
    WitnessNamingBegin("f");
    Check(4, "f_entail_wit_1");
    Check(0, "f_entail_wit_2");
    WitnessNamingEnd();
    EXPECT_EQ(WriteReport(), c.notice + Block("f_entail_wit_1") + Block("f_entail_wit_2"));
  }
}

// Three writes are made, the last inside WriteReport, and only the first may produce output. The
// record added after it must not appear, and the input must not be copied again.
TEST_F(AutoVcReportTest, WrittenOnceAndNothingWhenClosed) {
  Write("prog.c", "int a;\n");
  SetCurrentInputPath(Path("prog.c").c_str());
  WitnessNamingBegin("f");
  Check(1, "f_entail_wit_1");
  AutoVCCheckingReportWrite();
  Check(1, "f_entail_wit_2");
  AutoVCCheckingReportWrite();  // the latch is set: nothing more
  WitnessNamingEnd();
  EXPECT_EQ(WriteReport(), "int a;\n" + Block("f_entail_wit_1"));
  // With the file closed there is nothing to write to.
  AutoVcReportReset();
  // Nothing to compare here: the call passes by returning without touching the null stream.
  AutoVCCheckingReportWrite();
}

class AutoVcReportTextTest : public LogicEnvTest {
 protected:
  void SetUp() override {
    LogicEnvTest::SetUp();
    // Only needs to be non-null, to switch notes and records on. These tests look at the texts in
    // memory and do not read the file.
    ParasAutoVCCheckingReportStream = tmpfile();
  }
  void TearDown() override {
    AutoVcReportReset();
    ParasReset();
    LogicEnvTest::TearDown();
  }
  // The printed form of a variable as the environment gives it, so expected texts are built from
  // the real printer's output and do not assume how a name is shown.
  std::string N(const std::string &name) {
    ExprVal *var = V(name);
    std::string text = T(var);
    ExprValFree(var);
    return text;
  }
  std::string T(const ExprVal *value) { return Str(ExprValToStrInner(value, &env)); }
};

// Checks which entries of a solve's mapping are shown and what is said about their variables.
// Lines come newest first, and an entry appears if it is one of the target's existentials (w, s,
// a) or is used in the value of a shown one (d, through a). So u and z, which nothing refers to,
// are absent.
TEST_F(AutoVcReportTextTest, ExistMappingText) {
  // The source before the solve: x in context, g given, e and s existential;
  // the target's existentials a and s.
  Assertion *source = AssertionNew();
  DeclareIn(&source->context_binders, "x");
  DeclareIn(&source->given_vars, "g");
  DeclareIn(&source->exist_list, "e");
  DeclareIn(&source->exist_list, "s");
  DeclareIn(&source->exist_list, "k");
  Assertion *target = AssertionNew();
  DeclareIn(&target->exist_list, "a");
  DeclareIn(&target->exist_list, "s");
  DeclareIn(&target->exist_list, "w");
  // Notes decide the bracketed origin: g gets this text, e is noted while a callee is set and so
  // names it, and k is noted after the callee is cleared and gets the general wording. x has no
  // note and is described from its place among the context binders.
  ExistOriginNote(Id("g"), "loop-invariant existential");
  ReportSetCurrentCallee("inc");
  ExistOriginNoteFromCall(Id("e"));
  ReportSetCurrentCallee(nullptr);
  ExistOriginNoteFromCall(Id("k"));
  HashMap *mapping = SolveResultMappingNew();
  // Oldest first: d only marked through a's value, u never marked.
  ExprVal *d = Add(V("g"), V("k"));
  // x occurs twice but must be listed once. d gets no origin line under a; it has an entry of its
  // own further down.
  ExprVal *a = Add(Add(V("d"), V("x")), Add(V("e"), V("x")));
  ExprVal *s_value = Add(V("s"), V("x"));
  std::string d_text = T(d), a_text = T(a), s_text = T(s_value);
  HashMapInsert(mapping, IntToHashKey(Id("d")), d);
  HashMapInsert(mapping, IntToHashKey(Id("a")), a);
  HashMapInsert(mapping, IntToHashKey(Id("u")), C(7));
  HashMapInsert(mapping, IntToHashKey(Id("s")), s_value);
  HashMapInsert(mapping, IntToHashKey(Id("w")), ExprValNewVar(987654));  // cannot be printed
  HashMapInsert(mapping, IntToHashKey(Id("z")), nullptr);                // no value
  std::string want = N("w") + " -> ?\n" +
                     N("s") + " -> " + s_text + "\n" +  // its own variable not listed
                     "    [" + N("x") + ": declared in the antecedent]\n" +
                     N("a") + " -> " + a_text + "\n" +
                     "    [" + N("x") + ": declared in the antecedent]\n" +
                     "    [" + N("e") + ": from call to inc]\n" +
                     N("d") + " -> " + d_text + "\n" +
                     "    [" + N("g") + ": loop-invariant existential]\n" +
                     "    [" + N("k") + ": from a function call's postcondition]\n";
  EXPECT_EQ(Str(ExistMappingText(mapping, &target->exist_list, source, &env)), want);
  // Nothing marked, or no mapping at all.
  BinderGroup none;
  // With no target existentials there is nothing to start marking from, so even a full mapping
  // gives "(empty)".
  BinderGroupInit(&none);
  EXPECT_EQ(Str(ExistMappingText(mapping, &none, source, &env)), "(empty)");
  EXPECT_EQ(Str(ExistMappingText(nullptr, &target->exist_list, source, &env)), "(empty)");
  HashMapFree(mapping);
  AssertionFree(source);
  AssertionFree(target);
}

TEST_F(AutoVcReportTextTest, LeftoverPropsTextInTwoFormats) {
  EXPECT_EQ(Str(LeftoverPropsText(nullptr, &env)), "(empty)");
  PropList *empty = PropListEmpty();
  EXPECT_EQ(Str(LeftoverPropsText(empty, &env)), "(empty)");
  PropListFree(empty);
  PropList *props = PropListPrepend(Eq(V("x"), C(1)), PropListEmpty());
  // The text must follow whatever AssertionFormat is in force, so it is compared with
  // PropListToStr under the same setting instead of with fixed strings.
  for (int32_t format : {1, 3}) {
    SCOPED_TRACE(format);
    AssertionFormat = format;
    std::string text = Str(LeftoverPropsText(props, &env));
    EXPECT_EQ(text, Str(PropListToStr(props, &env)));
    EXPECT_NE(text, "(empty)");
  }
  // The format is a global; left at 3 it would change what later code in this process prints.
  AssertionFormat = 1;
  PropListFree(props);
}

TEST_F(AutoVcReportTextTest, OriginNotesCalleeAndCallContexts) {
  ExistOriginNote(7, "loop-invariant existential");
  // The origin is where a variable first came from, so a later note for the same id must not
  // replace it.
  ExistOriginNote(7, "from call to g");  // the first note stays
  EXPECT_STREQ(ExistOriginNoteOf(7), "loop-invariant existential");
  ExistOriginNoteFromCall(8);
  EXPECT_STREQ(ExistOriginNoteOf(8), "from a function call's postcondition");
  ReportSetCurrentCallee("inc");
  ExistOriginNoteFromCall(9);
  EXPECT_STREQ(ExistOriginNoteOf(9), "from call to inc");
  // A context entry needs a witness and a callee; the target is taken over
  // either way (leak-checked).
  FuncCallWit *wit = FuncCallWitNew(nullptr, nullptr, BinderGroup{}, "inc_spec", AssertionNew(),
                                    nullptr, nullptr);
  // The constructor was given a value-initialised group; this sets up a proper empty one before
  // the witness is used.
  BinderGroupInit(&wit->with);
  // One list serves every context call in this test and is freed once at the end, so those calls
  // must not free it.
  StringList *scopes = StringListAppend(xstrdup("core"), StringListNew());
  FuncCallContextRecord(nullptr, AssertionNew(), scopes, nullptr);
  EXPECT_EQ(FuncCallContextCount(), 0);
  FuncCallContextRecord(wit, AssertionNew(), scopes, nullptr);
  EXPECT_EQ(FuncCallContextCount(), 1);
  ReportSetCurrentCallee(nullptr);
  FuncCallContextRecord(wit, AssertionNew(), scopes, nullptr);
  EXPECT_EQ(FuncCallContextCount(), 1);
  // With the report off nothing is noted or recorded.
  FILE *stream = ParasAutoVCCheckingReportStream;
  // Switches the report off by hiding the stream, then tries each kind of note. The checks after
  // it is put back show that ids 10 and 11 have no note and the context count has not moved.
  ParasAutoVCCheckingReportStream = nullptr;
  ExistOriginNote(10, "loop-invariant existential");
  ReportSetCurrentCallee("dec");
  ExistOriginNoteFromCall(11);
  FuncCallContextRecord(wit, AssertionNew(), scopes, nullptr);
  ParasAutoVCCheckingReportStream = stream;
  EXPECT_EQ(ExistOriginNoteOf(10), nullptr);
  EXPECT_EQ(ExistOriginNoteOf(11), nullptr);
  EXPECT_EQ(FuncCallContextCount(), 1);
  // A witness without a context entry is not reported.
  FuncCallWit *other = FuncCallWitNew(nullptr, nullptr, BinderGroup{}, "g", AssertionNew(),
                                      nullptr, nullptr);
  BinderGroupInit(&other->with);
  WitnessNamingBegin("f");
  // Returns before a number is taken: the counter stays at 0, so the next reported call is still
  // funccall_wit_1 and the numbering has no gap. That is also why a null environment will do.
  FuncCallWitReport(other, nullptr);
  EXPECT_EQ(VcReportRecords(), nullptr);
  EXPECT_EQ(*VcCounter(VC_COUNTER_FUNC_CALL), 0);
  // One with an entry: the precondition is solved again (empty from empty)
  // and a call record added.
  FuncCallWitReport(wit, &env);
  ASSERT_NE(VcReportRecords(), nullptr);
  const VcReportRecord *record = VcReportRecords();
  EXPECT_STREQ(record->vc_name, "f_funccall_wit_1");
  EXPECT_EQ(record->is_call, 1);
  // Comes from the context entry, recorded while inc was the callee. The current callee has been
  // changed since, so reading it at report time would give the wrong name.
  EXPECT_STREQ(record->callee_name, "inc");
  EXPECT_STREQ(record->with_text, "(empty)");
  EXPECT_STREQ(record->post_exists_text, "(empty)");
  EXPECT_STREQ(record->mapping_text, "(empty)");
  EXPECT_STREQ(record->solver_name, "NestedSolverPartial");
  EXPECT_EQ(record->next, nullptr);
  EXPECT_EQ(*VcCounter(VC_COUNTER_FUNC_CALL), 1);
  // Solving the precondition again must not leave the checking mode on, as it would then apply to
  // ordinary solves that follow.
  EXPECT_EQ(VcCheckingActive, 0);
  WitnessNamingEnd();
  // Drops the records and call contexts while the witnesses they were made for still exist; those
  // are freed just below.
  AutoVcReportReset();
  StringListFree(scopes);
  FuncCallWitListFree(wit);
  FuncCallWitListFree(other);
}

// The residue of a call's partial solve gives the record's mapping and
// leftover texts only when it follows; a residue that does not follow leaves
// both "(empty)" (the verdict belongs to the partial-solve witness itself).
TEST_F(AutoVcReportTextTest, CallRecordShowsTheResidueCheckOfItsPartialSolve) {
  VcCheckInstallHooks();
  StringList *scopes = StringListAppend(xstrdup("core"), StringListNew());
  struct Row {
    const char *name;
    uint64_t residue;  // the pure target is x == residue; the source says x == 1
    bool follows;
  };
  // Both rows start from x == 1. A residue of 1 asks for x == 1, which follows, so the source's
  // fact is shown as left over; a residue of 2 asks for x == 2, which does not, so both texts stay
  // "(empty)".
  for (const Row &row : {Row{"holds", 1, true}, Row{"other value", 2, false}}) {
    SCOPED_TRACE(row.name);
    Assertion *source = AssertionNew();
    AssertionAddProp(source, Eq(V("x"), C(1)));
    Assertion *pure = AssertionNew();
    AssertionAddProp(pure, Eq(V("x"), C(row.residue)));
    // The partial witness gets its own copy of the scopes, since the list itself is used again in
    // the next row and freed after the loop.
    PartialSolveWit *partial = PartialSolveWitNew(source, AssertionNew(), AssertionNew(), pure,
                                                  nullptr, StringListCopy(scopes), &env);
    FuncCallWit *wit = FuncCallWitNew(nullptr, nullptr, BinderGroup{}, "inc_spec",
                                      AssertionNew(), nullptr, nullptr);
    BinderGroupInit(&wit->with);
    // Must come before the context is recorded: without a current callee the entry is refused and
    // the report below would add nothing.
    ReportSetCurrentCallee("inc");
    FuncCallContextRecord(wit, AssertionNew(), scopes, partial);
    WitnessNamingBegin("f");
    FuncCallWitReport(wit, &env);
    WitnessNamingEnd();
    const VcReportRecord *record = VcReportRecords();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->is_call, 1);
    EXPECT_STREQ(record->solver_name, "NestedSolverPartial");
    if (row.follows) {
      // The source's fact is what the residue check leaves.
      EXPECT_NE(std::string(record->leftover_text).find("x == 1"), std::string::npos)
          << record->leftover_text;
    } else {
      EXPECT_STREQ(record->mapping_text, "(empty)");
      EXPECT_STREQ(record->leftover_text, "(empty)");
    }
    EXPECT_EQ(VcCheckingActive, 0);
    // Clears the list between rows, so that the head read by the next row is its own record and
    // not this one's.
    AutoVcReportReset();
    FuncCallWitListFree(wit);
    PartialSolveWitListFree(partial);
  }
  StringListFree(scopes);
}

// Unlike the fixtures above, opens no stream: the report is set up inside the child through its
// path option, as in a real run.
class AutoVcReportExitTest : public TempDirTest {
 protected:
  AutoVcReportExitTest() : TempDirTest("orvo_autovc_exit") {}
  void TearDown() override {
    ParasReset();
    SetCurrentInputPath(nullptr);
    TempDirTest::TearDown();
  }
};

TEST_F(AutoVcReportExitTest, ExitHandlerWritesTheCopyAlsoAfterAFatalError) {
  const std::string program =
      "int inc(int x)\n"
      "/*@ Require x < 100 Ensure __return == x + 1 */\n"
      "{\n"
      "  return x + 1; /* done */\n"
      "}\n";
  Write("prog.c", program);
  // The short form, because the child adds its record with a null mapping.
  const std::string block =
      "/* !!!\nVC: inc_return_wit_1\n"
      "NestedSolver first solve exist_mapping:\n(empty)\n!!! */\n";
  struct Case {
    const char *name;
    bool fatal;
    int exit_code;
    const char *err;
  };
  const Case cases[] = {
      {"NormalExit", false, 0, ""},
      {"FatalError", true, 1, "fatal error: stopped on purpose\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string report = Path(std::string(c.name) + ".txt");
    // The settings and the exit happen in a child process, so an exit with code 1 does not end the
    // test run and the parent can read the finished report afterwards.
    ChildResult r = RunPlainInChild([&] {
      SetCurrentInputPath(Path("prog.c").c_str());
      // The option holds a bare pointer into report, which therefore has to stay alive and
      // unchanged until the child has exited.
      ParasAutoVCCheckingReportPath = report.c_str();
      // Turns the path into an open stream. It has to run before the record is added, as a record
      // added while the stream is null is dropped.
      ParasCheckOptions();
      WitnessNamingBegin("inc");
      VcReportRecordAdd(4, "inc_return_wit_1", nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr);
      WitnessNamingEnd();
      // The real exit path: the process's own at-exit handlers run.
      SetFatalErrorHook(nullptr);
      if (c.fatal) FatalSymexecError("stopped on purpose");
    });
    EXPECT_EQ(r.exitCode, c.exit_code);
    EXPECT_EQ(r.err, c.err);
    std::string got = Read(std::string(c.name) + ".txt");
    EXPECT_EQ(got,
              "int inc(int x)\n/*@ Require x < 100 Ensure __return == x + 1 */\n{\n"
              "  return x + 1; /* done */\n" + block + "}\n");
    // Removing the block gives back the input byte for byte.
    size_t at = got.find(block);
    ASSERT_NE(at, std::string::npos);
    // erase changes got in place and returns it, so this compares the whole remaining report with
    // the program.
    EXPECT_EQ(got.erase(at, block.size()), program);
  }
}

}  // namespace
