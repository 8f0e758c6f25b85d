// Texts and printouts by the selected assertion format, and the user-format
// texts.
#include "assertions/format_dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "SymExec/Paras.h"
#include "assertions/state_list.h"
#include "tests/assertions/assertion_catalogue.h"

namespace {

using namespace catalogue;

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
  fclose(stream);
  std::string out(buffer, size);
  free(buffer);
  return out;
}

// What a standard-output printer writes.
std::string Printed(const std::function<void()> &print) {
  testing::internal::CaptureStdout();
  print();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

class FormatDispatchTest : public testing::Test {
 protected:
  CatalogueWorld w;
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

TEST_F(FormatDispatchTest, FormatWithoutPrinterGivesNullAndPrintsNothing) {
  Assertion *a = TwoX(&w);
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
    EXPECT_EQ(Printed([&] { PrintReturnStateByFormat(ret, &w.env); }), "");
  }
  ReturnStateListFree(ret);
  AssertionListFree(list);
}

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
  EXPECT_EQ(user.find("n@pre"), std::string::npos) << user;
  AssertionFormat = 1;
  std::string inner = Take(ReturnStateToStr(states, &w.env));
  size_t first = inner.find("Return Value: ");
  ASSERT_NE(first, std::string::npos) << inner;
  EXPECT_NE(inner.find("Return Value: ", first + 1), std::string::npos) << inner;
  // The last state of the list comes first.
  EXPECT_LT(inner.find("Return Value: 2"), inner.find("Return Value: 1")) << inner;
  ReturnStateListFree(states);
}

TEST_F(FormatDispatchTest, UserTextsBorrowTheirLists) {
  Assertion *a = TwoX(&w);
  AssertionFormat = 1;
  std::string before = Take(PropListToStr(a->prop_list, &w.env));
  std::string user = Take(PropListToUserStr(a->prop_list, &w.env));
  EXPECT_NE(user, "");
  // The caller's list is intact and prints as before.
  EXPECT_EQ(Take(PropListToStr(a->prop_list, &w.env)), before);
  AssertionFormat = 0;
  EXPECT_EQ(Printed([&] { PrintPropListByFormat(a->prop_list, &w.env); }), user);
  EXPECT_EQ(Take(PropListToStr(a->prop_list, &w.env)), user);
  AssertionFree(a);
}

TEST_F(FormatDispatchTest, TermsPrintNothingInTheUserFormat) {
  ExprVal *e = Add(V(w.x), C(1));
  AssertionFormat = 0;
  EXPECT_EQ(Printed([&] { PrintExprValByFormat(e, &w.env); }), "");
  AssertionFormat = 1;
  EXPECT_NE(Printed([&] { PrintExprValByFormat(e, &w.env); }), "");
  ExprValFree(e);
}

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

}  // namespace
