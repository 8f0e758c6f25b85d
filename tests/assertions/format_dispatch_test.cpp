// Texts and printouts by the selected assertion format, and the user-format
// texts.
#include "assertions/format_dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "assertions/basic_format.h"
#include "assertions/inner_format.h"
#include "assertions/state_list.h"
#include "common/list.h"
#include "frontend/partial_stmt.h"
#include "tests/assertions/format_fixture.h"
#include "tests/assertions/assertion_catalogue.h"
#include "tests/common/printed.h"

namespace {

using namespace catalogue;

// Takes over the text and frees it. Null becomes <null>, so a missing text cannot pass for an
// empty one.
std::string Take(char *text) {
  std::string s = text != nullptr ? text : "<null>";
  free(text);
  return s;
}

// What a printer writes to a stream.
std::string Streamed(const std::function<void(FILE *)> &print) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  print(stream);
  // The stream must be closed before the buffer is read: open_memstream sets buffer and size only
  // on a flush or close. The buffer then belongs to the caller.
  fclose(stream);
  std::string out(buffer, size);
  free(buffer);
  return out;
}

// Each test sets the global AssertionFormat as it likes, and the printers read it at the time of
// the call. Restoring it in TearDown keeps one test's choice from reaching the next.
class FormatDispatchTest : public testing::Test {
 protected:
  CatalogueWorld w;
  // Read when the fixture is constructed, which is before SetUp and the test body can change the
  // setting.
  int32_t saved_format_ = AssertionFormat;
  void SetUp() override { CatalogueWorldInit(&w); }
  void TearDown() override {
    CatalogueWorldFree(&w);
    AssertionFormat = saved_format_;
  }
};

TEST_F(FormatDispatchTest, NullAssertionReadsByFormat) {
  AssertionFormat = 1;
  EXPECT_EQ(Take(AssertionToStr(nullptr, &w.env)), "NULL");
  AssertionFormat = 0;
  EXPECT_EQ(Take(AssertionToStr(nullptr, &w.env)), "no assertion");
}

// 2 lies between formats that have printers, 5 above them and -1 below. For each, the string
// functions return null rather than an empty text, so their callers must be ready for null.
TEST_F(FormatDispatchTest, FormatWithoutPrinterGivesNullAndPrintsNothing) {
  Assertion *a = TwoX(&w);
  // The list takes over a, which is why only the list is freed at the end.
  AssertionList *list = AssertionListPrepend(a, nullptr);
  ReturnStateList *ret = ReturnStateListPrepend(TwoX(&w), C(3), nullptr);
  for (int32_t format : {2, 5, -1}) {
    SCOPED_TRACE(format);
    AssertionFormat = format;
    EXPECT_EQ(PropListToStr(a->prop_list, &w.env), nullptr);
    EXPECT_EQ(SepListToStr(a->sep_list, &w.env), nullptr);
    EXPECT_EQ(AssertionToStr(a, &w.env), nullptr);
    EXPECT_EQ(AssertionListToStr(list, &w.env), nullptr);
    EXPECT_EQ(ReturnStateToStr(ret, &w.env), nullptr);
    EXPECT_EQ(Streamed([&](FILE *s) { FPrintAssertionListByFormat(s, list, &w.env); }), "");
    EXPECT_EQ(PrintedStdout([&] { PrintReturnStateByFormat(ret, &w.env); }), "");
  }
  ReturnStateListFree(ret);
  AssertionListFree(list);
}

// Format 2 is included although it has no printer: the line for an empty list does not depend on
// one, while a list with elements prints nothing there.
TEST_F(FormatDispatchTest, EmptyListPrintsNoAssertionInEveryFormat) {
  for (int32_t format : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(format);
    AssertionFormat = format;
    EXPECT_EQ(Streamed([&](FILE *s) { FPrintAssertionListByFormat(s, nullptr, &w.env); }),
              "No assertion.\n");
  }
}

TEST_F(FormatDispatchTest, ReturnStateShowsOneStateInTheUserFormatAndTheRestOtherwise) {
  ReturnStateList *second = ReturnStateListPrepend(PreState(&w), C(2), nullptr);
  ReturnStateList *states = ReturnStateListPrepend(TwoX(&w), C(1), second);
  AssertionFormat = 0;
  std::string user = Take(ReturnStateToStr(states, &w.env));
  // n@pre would come from the second state, so its absence shows that the user format stops at the
  // head of the list.
  EXPECT_EQ(user.find("n@pre"), std::string::npos) << user;
  AssertionFormat = 1;
  std::string inner = Take(ReturnStateToStr(states, &w.env));
  size_t first = inner.find("Return Value: ");
  ASSERT_NE(first, std::string::npos) << inner;
  // Searching again from just past the first match proves that the inner format shows both states.
  EXPECT_NE(inner.find("Return Value: ", first + 1), std::string::npos) << inner;
  // The last state of the list comes first.
  EXPECT_LT(inner.find("Return Value: 2"), inner.find("Return Value: 1")) << inner;
  ReturnStateListFree(states);
}

TEST_F(FormatDispatchTest, UserTextsBorrowTheirLists) {
  Assertion *a = TwoX(&w);
  AssertionFormat = 1;
  std::string before = Take(PropListToStr(a->prop_list, &w.env));
  // The setting is still 1 here. The same text comes back below under format 0, so the user
  // functions do not depend on the setting.
  std::string user = Take(PropListToUserStr(a->prop_list, &w.env));
  EXPECT_NE(user, "");
  // The caller's list is intact and prints as before.
  EXPECT_EQ(Take(PropListToStr(a->prop_list, &w.env)), before);
  AssertionFormat = 0;
  EXPECT_EQ(PrintedStdout([&] { PrintPropListByFormat(a->prop_list, &w.env); }), user);
  EXPECT_EQ(Take(PropListToStr(a->prop_list, &w.env)), user);
  AssertionFree(a);
}

// The user format has no form for a bare term, so nothing is printed under 0, while the same term
// gives some text under 1.
TEST_F(FormatDispatchTest, TermsPrintNothingInTheUserFormat) {
  ExprVal *e = Add(V(w.x), C(1));
  AssertionFormat = 0;
  EXPECT_EQ(PrintedStdout([&] { PrintExprValByFormat(e, &w.env); }), "");
  AssertionFormat = 1;
  EXPECT_NE(PrintedStdout([&] { PrintExprValByFormat(e, &w.env); }), "");
  ExprValFree(e);
}

// An assertion printed alone and a list holding just that assertion must give the same text. a
// belongs to the list throughout and is freed with it.
TEST_F(FormatDispatchTest, OneAssertionReadsAsItsOneElementList) {
  Assertion *a = TwoX(&w);
  AssertionList *list = AssertionListPrepend(a, nullptr);
  for (int32_t format : {0, 1, 3, 4}) {
    SCOPED_TRACE(format);
    AssertionFormat = format;
    EXPECT_EQ(Streamed([&](FILE *s) { FPrintAssertionByFormat(s, a, &w.env); }),
              Streamed([&](FILE *s) { FPrintAssertionListByFormat(s, list, &w.env); }));
  }
  AssertionListFree(list);
}

// A missing assertion or state reads "no assertion" in the user format and
// "NULL" in the others, whether as a string or printed.
TEST_F(FormatDispatchTest, MissingAssertionTextsByFormat) {
  struct Row {
    int32_t format;
    std::string text;
  };
  for (const Row &row : std::initializer_list<Row>{
           {0, "no assertion"}, {1, "NULL"}, {3, "NULL"}, {4, "NULL"}}) {
    SCOPED_TRACE(row.format);
    AssertionFormat = row.format;
    // The string and both printed forms agree exactly and have no line end, unlike the empty list,
    // whose line ends in a newline.
    EXPECT_EQ(Take(AssertionToStr(nullptr, &w.env)), row.text);
    EXPECT_EQ(Streamed([&](FILE *s) { FPrintAssertionByFormat(s, nullptr, &w.env); }), row.text);
    EXPECT_EQ(PrintedStdout([&] { PrintAssertionByFormat(nullptr, &w.env); }), row.text);
  }
  AssertionFormat = 0;
  EXPECT_EQ(Take(ReturnStateToStr(nullptr, &w.env)), "no assertion");
  // The user texts answer whatever the setting.
  AssertionFormat = 2;
  EXPECT_EQ(Take(AssertionToUserStr(nullptr, &w.env)), "no assertion");
  EXPECT_EQ(Take(AssertionWithReturnToUserStr(nullptr, nullptr, &w.env)), "no assertion");
  EXPECT_EQ(Take(AssertionListWithReturnToUserStr(nullptr, nullptr, &w.env)), "no assertion");
}

// Every printer but the empty-list line is silent without a printer; the
// user format is silent for terms, types, existentials and specifications.
TEST_F(FormatDispatchTest, SilentPrintersByFormat) {
  // An existential variable and, below, a heap atom are added so that the printers for these lists
  // have something to show where output is expected.
  int32_t q = NewVar(&w, "q", CZ(), LOGIC_GEN_EXISTS);
  Assertion *a = TwoX(&w);
  AssertionAddSep(a, SepNewDataAt(V(q), NimbratypeInt(0), V(w.x)));
  ExprVal *e = Add(V(w.x), C(1));
  ExprValList *args = Args({V(w.x), C(2)});
  PolyType *type = TZ();
  IdList *ids = IdListCons(static_cast<uint32_t>(q), IdListNil());
  ReturnStateList *ret = ReturnStateListPrepend(TwoX(&w), C(3), nullptr);
  struct Printer {
    const char *name;
    std::function<void()> print;
    // True for the printers that give no output in format 0. In the formats without a printer all
    // of them are silent, whatever this says.
    bool silent_in_user;
  };
  // The entries only borrow what they print, and the specifications belong to the world w. The
  // stream versions get stdout, so one capture works for both kinds.
  const std::vector<Printer> printers = {
      {"exist vars", [&] { PrintExistVarsByFormat(ids, &w.env); }, true},
      {"exist vars to stream",
       [&] { FPrintExistVarsByFormat(stdout, ids, &w.env); }, true},
      {"term", [&] { PrintExprValByFormat(e, &w.env); }, true},
      {"term to stream", [&] { FPrintExprValByFormat(stdout, e, &w.env); }, true},
      {"type", [&] { PrintPolyTypeByFormat(type, &w.env); }, true},
      {"terms", [&] { PrintExprValListByFormat(args, &w.env); }, true},
      {"specification", [&] { PrintFuncSpecByFormat(w.g->specs, &w.env); }, true},
      {"props", [&] { PrintPropListByFormat(a->prop_list, &w.env); }, false},
      {"atoms", [&] { PrintSepListByFormat(a->sep_list, &w.env); }, false},
      {"assertion", [&] { PrintAssertionByFormat(a, &w.env); }, false},
      {"returned state", [&] { PrintReturnStateByFormat(ret, &w.env); }, false},
  };
  for (const Printer &p : printers) {
    for (int32_t format : {0, 1, 2, 3, 4, 5}) {
      SCOPED_TRACE(std::string(p.name) + " in format " + std::to_string(format));
      AssertionFormat = format;
      // For example, a term is silent in formats 0, 2 and 5, but the propositions only in 2 and 5.
      bool silent = format == 2 || format == 5 || (format == 0 && p.silent_in_user);
      std::string out = PrintedStdout(p.print);
      if (silent) {
        EXPECT_EQ(out, "");
      } else {
        EXPECT_NE(out, "");
      }
    }
  }
  ReturnStateListFree(ret);
  IdListFree(ids);
  PolyTypeFree(type);
  ExprValListFree(args);
  ExprValFree(e);
  AssertionFree(a);
}

// The counterpart for standard output of the stream test above, again with format 2 among those
// that print the line.
TEST_F(FormatDispatchTest, EmptyListLineOnStandardOutput) {
  for (int32_t format : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(format);
    AssertionFormat = format;
    EXPECT_EQ(PrintedStdout([&] { PrintAssertionListByFormat(nullptr, &w.env); }), "No assertion.\n");
  }
}

// The head of the list returns 1 and the state behind it 2. Both appear, with the later one first,
// so the value 2 must be found before the value 1.
TEST_F(FormatDispatchTest, ReturnStatesShowEveryLaterStateInTheBasicAndPrimaryFormats) {
  ReturnStateList *second = ReturnStateListPrepend(PreState(&w), C(2), nullptr);
  ReturnStateList *states = ReturnStateListPrepend(TwoX(&w), C(1), second);
  for (int32_t format : {3, 4}) {
    SCOPED_TRACE(format);
    AssertionFormat = format;
    std::string text = Take(ReturnStateToStr(states, &w.env));
    ASSERT_NE(text.find("Return Value: 1"), std::string::npos) << text;
    EXPECT_LT(text.find("Return Value: 2"), text.find("Return Value: 1")) << text;
    // Printing and building the string must agree to the last character, line ends included.
    EXPECT_EQ(PrintedStdout([&] { PrintReturnStateByFormat(states, &w.env); }), text);
  }
  ReturnStateListFree(states);
}

// Invariant-case states have a basic and an inner form only.
TEST_F(FormatDispatchTest, InvariantCaseStatesByFormat) {
  // Appending to a null list makes a new one that holds the assertion, and the case then takes
  // over that list.
  InvCase *c = CaseWithStates(AssertionListAppend(TwoX(&w), nullptr));
  AssertionFormat = 3;
  std::string basic = PrintedStdout([&] { InvCaseStatesPrintByFormat(c, &w.env); });
  EXPECT_EQ(basic, Take(InvariantCaseStatesToStrBasic(c, &w.env)));
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(basic.rfind("-------Assertion begin---------\n", 0), 0u) << basic;
  AssertionFormat = 1;
  std::string inner = PrintedStdout([&] { InvCaseStatesPrintByFormat(c, &w.env); });
  EXPECT_EQ(inner, Take(InvariantCaseStatesToStrInner(c, &w.env)));
  EXPECT_NE(inner.find("PROP["), std::string::npos) << inner;
  // Formats 0 and 4 do print assertions but have no form for these states, so they are as silent
  // here as 2 and 5.
  for (int32_t format : {0, 2, 4, 5}) {
    SCOPED_TRACE(format);
    AssertionFormat = format;
    EXPECT_EQ(PrintedStdout([&] { InvCaseStatesPrintByFormat(c, &w.env); }), "");
  }
  // The gathered states go with the case (checked by LeakSanitizer).
  InvCaseListFree(c);
}

}  // namespace
