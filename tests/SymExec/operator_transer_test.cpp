// Operator code translations between the C and the logic numberings.
#include "SymExec/Utility/OperatorTranser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/diag.h"

namespace {

// Logic codes, named as the term and proposition modules name them.
enum : uint32_t { ADD, SUB, MUL, DIV, MOD, AND, OR, XOR, SHL, SHR };
// Each of the three enums starts again at 0, so a number has a meaning only together with the
// function that takes it: 1 is SUB, BNOT or GE. NOT and BNOT also stand in the opposite order to
// the C codes, where 2 is NOT and 3 is BNOT.
enum : uint32_t { NEG, BNOT, NOT };
// The values run from LE = 0 to NEQ = 5 without a gap. The round-trip test relies on that when it
// loops over 0 to 5.
enum : uint32_t { LE, GE, LT, GT, EQ, NEQ };

// One expected translation; whether from is a C code or a logic code depends on the function under
// test.
struct Row {
  uint32_t from;
  uint32_t to;
};

// Uses EXPECT and not ASSERT, so one wrong row does not hide the rows after it. The trace adds the
// function name and the input code to a failure, which would otherwise show just two numbers.
void ExpectTable(const char *name, uint32_t (*op)(uint32_t), std::initializer_list<Row> rows) {
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(name) + " of " + std::to_string(r.from));
    EXPECT_EQ(op(r.from), r.to);
  }
}

// The C binary codes 5 to 12 are absent because they have no term operator. Compound assignments
// are numbered apart from the binary operators: code 1 gives ADD here, while binary code 1 gives
// SUB.
TEST(OperatorTranserTest, ForwardTables) {
  ExpectTable("CBinOpToExprBinOp", CBinOpToExprBinOp,
              {{0, ADD}, {1, SUB}, {2, MUL}, {3, DIV}, {4, MOD}, {13, AND}, {14, OR},
               {15, XOR}, {16, SHL}, {17, SHR}});
  ExpectTable("CCompareOpToPropCompareOp", CCompareOpToPropCompareOp,
              {{5, LT}, {6, GT}, {7, LE}, {8, GE}, {9, EQ}, {10, NEQ}});
  ExpectTable("CUnOpToExprUnOp", CUnOpToExprUnOp, {{0, NEG}, {2, NOT}, {3, BNOT}});
  ExpectTable("CAssignOpToExprBinOp", CAssignOpToExprBinOp,
              {{1, ADD}, {2, SUB}, {3, MUL}, {4, DIV}, {5, MOD}, {6, AND}, {7, OR}, {8, XOR},
               {9, SHL}, {10, SHR}});
}

TEST(OperatorTranserTest, BackwardTables) {
  ExpectTable("ExprBinOpToCBinOp", ExprBinOpToCBinOp,
              {{ADD, 0}, {SUB, 1}, {MUL, 2}, {DIV, 3}, {MOD, 4}, {AND, 13}, {OR, 14},
               {XOR, 15}, {SHL, 16}, {SHR, 17}});
  ExpectTable("PropCompareOpToCCompareOp", PropCompareOpToCCompareOp,
              {{LE, 7}, {GE, 8}, {LT, 5}, {GT, 6}, {EQ, 9}, {NEQ, 10}});
  ExpectTable("ExprUnOpToCUnOp", ExprUnOpToCUnOp, {{NEG, 0}, {BNOT, 3}, {NOT, 2}});
  ExpectTable("PropCompareOpReverse", PropCompareOpReverse,
              {{LE, GT}, {GE, LT}, {LT, GE}, {GT, LE}, {EQ, NEQ}, {NEQ, EQ}});
}

// The loops visit just the codes that have a translation, since any other code would end the test
// process. For example 13 becomes AND = 5 and then 13 again; unary code 1 is left out because
// CUnOpToExprUnOp refuses it.
TEST(OperatorTranserTest, RoundTripsGiveTheStartCode) {
  for (uint32_t c : {0u, 1u, 2u, 3u, 4u, 13u, 14u, 15u, 16u, 17u}) {
    EXPECT_EQ(ExprBinOpToCBinOp(CBinOpToExprBinOp(c)), c) << c;
  }
  for (uint32_t c = 5; c <= 10; c++) {
    EXPECT_EQ(PropCompareOpToCCompareOp(CCompareOpToPropCompareOp(c)), c) << c;
  }
  for (uint32_t c : {0u, 2u, 3u}) EXPECT_EQ(ExprUnOpToCUnOp(CUnOpToExprUnOp(c)), c) << c;
  for (uint32_t p = 0; p < 6; p++) {
    EXPECT_EQ(PropCompareOpReverse(PropCompareOpReverse(p)), p) << p;
    // Without this check an identity function would pass the double reversal above.
    EXPECT_NE(PropCompareOpReverse(p), p) << p;
  }
}

TEST(OperatorTranserTest, CompareOpsAreExactlyFiveToTen) {
  for (uint32_t c = 0; c < 40; c++) EXPECT_EQ(CIsCompareOp(c), c >= 5 && c <= 10) << c;
  EXPECT_FALSE(CIsCompareOp(UINT32_MAX));
}

// The call is wrapped in a closure so that it runs inside the death test's child and not while the
// table is built.
struct ErrorCase {
  const char *name;
  std::function<void()> call;
  const char *message;  // a regular expression
};

// A refused code ends the process with status 1, so each call needs EXPECT_EXIT. PlainOutput is
// set inside the statement, which leaves the parent's setting alone. The tail "( in |\n)" closes
// the number: a message about 50 does not match the row for 5.
TEST(OperatorTranserDeathTest, CodesOutsideTheDomain) {
  const ErrorCase cases[] = {
      {"LessThanHasNoTermOperator", [] { CBinOpToExprBinOp(5); }, "not binary expr operator: 5"},
      {"LogicalOrHasNoTermOperator", [] { CBinOpToExprBinOp(12); },
       "not binary expr operator: 12"},
      {"BinaryBeyondTable", [] { CBinOpToExprBinOp(18); }, "not binary expr operator: 18"},
      {"TermBinaryBeyondTable", [] { ExprBinOpToCBinOp(10); }, "not binary expr operator: 10"},
      {"ArithmeticIsNoComparison", [] { CCompareOpToPropCompareOp(4); },
       "not binary comp operator: 4"},
      {"LogicalAndIsNoComparison", [] { CCompareOpToPropCompareOp(11); },
       "not binary comp operator: 11"},
      {"PropComparisonBeyondTable", [] { PropCompareOpToCCompareOp(6); },
       "not binary comp operator: 6"},
      {"UnaryPlus", [] { CUnOpToExprUnOp(1); }, "not unary expr operator: 1"},
      {"PrefixIncrement", [] { CUnOpToExprUnOp(4); }, "not unary expr operator: 4"},
      {"TermUnaryBeyondTable", [] { ExprUnOpToCUnOp(3); }, "not unary expr operator: 3"},
      {"PlainAssignment", [] { CAssignOpToExprBinOp(0); },
       "Unexpected assign op at SymExec/Utility/OperatorTranser:141"},
      {"AssignBeyondTable", [] { CAssignOpToExprBinOp(11); }, "not assign expr operator: 11"},
      {"ReverseBeyondTable", [] { PropCompareOpReverse(6); },
       "PropCompareOpReverse: not a compare op: 6"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          PlainOutput = 1;
          c.call();
        },
        testing::ExitedWithCode(1), std::string("^fatal error: ") + c.message + "( in |\n)");
  }
}

}  // namespace
