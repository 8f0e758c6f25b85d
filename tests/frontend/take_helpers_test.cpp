// The Take helpers: each returns the slot's pointer and nulls the slot, so
// the release of the rest leaves the taken part whole (ASan watches).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "common/list.h"
#include "common/memory.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"
#include "frontend/scanner.h"

namespace {

// Each test builds an owner on the heap or stack, takes its parts out and checks that the slots
// are null. Where the owner is itself freed, that comes before the parts are read, so a part still
// tied to it would show up as a use after free or a double free. The test then frees what it took.
TEST(TakeHelpersTest, UnaryOperandOutlivesItsOperator) {
  ParsedExpr *neg = ParsedExprUnary(PUO_NEG, ParsedExprVar(xstrdup("x")));
  ParsedExpr *operand = ParsedExprTakeOperand(neg);
  EXPECT_EQ(neg->unop.operand, nullptr);
  ParsedExprFree(neg);
  ASSERT_EQ(operand->kind, PE_VAR);
  ParsedExprFree(operand);
}

TEST(TakeHelpersDeathTest, OperandOfANonUnaryIsAnInternalError) {
  // The statement runs in a child process, so setting PlainOutput there does not reach the other
  // tests.
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        ParsedExprTakeOperand(ParsedExprVar(xstrdup("x")));
      },
      testing::ExitedWithCode(1),
      "^fatal error: ParsedExprTakeOperand: not a unary operation\n");
}

TEST(TakeHelpersTest, AssertItemPartsOutliveTheItem) {
  StringList *by = StringListNew();
  StringListAppend(xstrdup("lemma"), by);
  ParsedAssertItem *item = ParsedAssertItemNew(nullptr, ParsedAssertionEmp(), 1, by, nullptr);
  ParsedAssertion *assertion = ParsedAssertItemTakeAssertion(item);
  StringList *names = ParsedAssertItemTakeByNames(item);
  EXPECT_EQ(item->assertion, nullptr);
  EXPECT_EQ(item->by_names, nullptr);
  // Both takes must come before this call, since item is gone afterwards.
  ParsedAssertItemListFree(item);
  EXPECT_EQ(assertion->kind, PA_EMP);
  EXPECT_STREQ(names->head->str, "lemma");
  ParsedAssertionFree(assertion);
  // Frees the list built as by, which must not be freed again under that name.
  StringListFree(names);
}

TEST(TakeHelpersTest, TokenTextIsTheCallersAfterTheTake) {
  TokenValue value{};
  value.text = xstrdup("file.h");
  char *text = TokenValueTakeText(&value);
  EXPECT_EQ(value.text, nullptr);
  EXPECT_STREQ(text, "file.h");
  free(text);
}

}  // namespace
