// Operator code tables between the C and the logic numberings.
#include "SymExec/Utility/OperatorTranser.h"

#include "common/diag.h"

namespace {

// The plain-assignment message names this source file and line by fixed text.
constexpr const char *kSourcePath = "SymExec/Utility/OperatorTranser";
constexpr int kAssignOpLine = 141;

// Marks table slots with no counterpart. It lies outside all operator codes, so a lookup can tell
// it from a real result.
constexpr uint32_t kNone = UINT32_MAX;

// Indexed by ParsedBinOp.
constexpr uint32_t kCBinToExpr[18] = {0, 1, 2, 3, 4, kNone, kNone, kNone, kNone,
                                      kNone, kNone, kNone, kNone, 5, 6, 7, 8, 9};
// Inverse of the table above on its defined entries: C code 13 maps to 5, and 5 maps back to 13.
// Change both together.
constexpr uint32_t kExprToCBin[10] = {0, 1, 2, 3, 4, 13, 14, 15, 16, 17};
// Indexed by C comparison code minus 5: < > <= >= == !=.
constexpr uint32_t kCCompareToProp[6] = {2, 3, 0, 1, 4, 5};
// Inverse of the table above, holding full C codes without the offset of 5: < is 5, goes to 2, and
// 2 returns 5.
constexpr uint32_t kPropToCCompare[6] = {7, 8, 5, 6, 9, 10};
// Indexed by ParsedUnOp 0-3: - + ! ~.
constexpr uint32_t kCUnToExpr[4] = {0, kNone, 2, 1};
constexpr uint32_t kExprToCUn[3] = {0, 3, 2};
constexpr uint32_t kPropReverse[6] = {3, 2, 1, 0, 5, 4};

}  // namespace

uint32_t CBinOpToExprBinOp(uint32_t op) {
  // The range test must come first to keep the index inside the table. Code 16 gives 8, while 11,
  // a logical operator, hits kNone and is fatal.
  if (op < 18 && kCBinToExpr[op] != kNone) return kCBinToExpr[op];
  FatalSymexecError("not binary expr operator: %d", static_cast<int>(op));
}

uint32_t ExprBinOpToCBinOp(uint32_t op) {
  if (op < 10) return kExprToCBin[op];
  FatalSymexecError("not binary expr operator: %d", static_cast<int>(op));
}

uint32_t CCompareOpToPropCompareOp(uint32_t op) {
  if (op >= 5 && op <= 10) return kCCompareToProp[op - 5];
  FatalSymexecError("not binary comp operator: %d", static_cast<int>(op));
}

uint32_t PropCompareOpToCCompareOp(uint32_t op) {
  if (op < 6) return kPropToCCompare[op];
  FatalSymexecError("not binary comp operator: %d", static_cast<int>(op));
}

uint32_t CUnOpToExprUnOp(uint32_t op) {
  if (op < 4 && kCUnToExpr[op] != kNone) return kCUnToExpr[op];
  FatalSymexecError("not unary expr operator: %d", static_cast<int>(op));
}

uint32_t ExprUnOpToCUnOp(uint32_t op) {
  if (op < 3) return kExprToCUn[op];
  FatalSymexecError("not unary expr operator: %d", static_cast<int>(op));
}

uint32_t CAssignOpToExprBinOp(uint32_t op) {
  // Tested before the subtraction below, where 0 would wrap to UINT32_MAX.
  if (op == 0) FatalSymexecError("Unexpected assign op at %s:%d", kSourcePath, kAssignOpLine);
  // Compound codes follow the term operators' order shifted by one: 1 gives 0 (ADD) and 10 gives 9
  // (SHR).
  if (op <= 10) return op - 1;
  FatalSymexecError("not assign expr operator: %d", static_cast<int>(op));
}

uint32_t PropCompareOpReverse(uint32_t op) {
  if (op < 6) return kPropReverse[op];
  FatalSymexecError("PropCompareOpReverse: not a compare op: %d", static_cast<int>(op));
}

bool CIsCompareOp(uint32_t op) { return op >= 5 && op <= 10; }
