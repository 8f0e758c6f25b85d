// Constant evaluation of C integer expressions, array bounds in type names,
// and sizes and layouts of types.
//
// Expressions without a shift are evaluated directly in 64-bit machine
// arithmetic, wrapping like C values of each node's type. Expressions with a
// shift are evaluated exactly with BigConst, which lets every shift be
// checked against the C rules; that evaluator also has a checking mode that
// runs over any expression and reports only the forbidden shifts of its
// constant parts. Both read the CType slots that type checking filled.
#pragma once

#include <cstdint>

#include "frontend/parse_tree.h"

struct BigConst;
struct FieldInfo;
struct RecordInfo;

enum ConstEvalMode : int32_t {
  CONST_EVAL_STRICT = 0,    // anything not constant is an error
  CONST_EVAL_TOLERANT = 1,  // not constant gives null
  CONST_EVAL_CHECKING = 2,  // nothing is computed; only the shift rules are enforced
};

// The value of an integer constant expression (unsigned values as their bit
// pattern).
int64_t ConstExprEvalInt64(ParsedExpr *e);
int64_t ConstExprEvalDirect(ParsedExpr *e);
// A new value owned by the caller, or null when not constant.
BigConst *ConstExprEvalBig(ParsedExpr *e, int32_t mode);
// 1 for non-zero, 0 for zero, -1 when not constant.
int32_t ConstExprTruth(ParsedExpr *e, int32_t mode);
void ConstExprCheckShifts(ParsedExpr *e);
void ConstExprCheckInitializer(ParsedInitializer *init);

// Fold and check every array bound inside the type names of a tree.
void ArrayBoundsEvalInType(ParsedType *type);
void ArrayBoundsEvalInExpr(ParsedExpr *e);
void ArrayBoundsEvalInInitializer(ParsedInitializer *init);

// Bytes under the data model; sizes above the signed 32-bit range are fatal.
int32_t ParsedTypeSizeOf(ParsedType *type);
int32_t ParsedTypeAlignOf(ParsedType *type);

// Offsets, size and alignment of a defined record, stored in it.
void StructLayout(RecordInfo *record);
void UnionLayout(RecordInfo *record);
// The same over a bare field chain; returns the size.
int32_t StructLayoutFields(FieldInfo *fields, int32_t start_offset, int32_t start_align,
                           int32_t *size, int32_t *align);
int32_t UnionLayoutFields(FieldInfo *fields, int32_t start_size, int32_t start_align,
                          int32_t *size, int32_t *align);
int32_t RoundUpToGranularity(int32_t value, int32_t granularity);
int32_t IntMax(int32_t a, int32_t b);
