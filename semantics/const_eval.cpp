// Constant evaluation of C integer expressions and array bounds.
#include "semantics/const_eval.h"

#include <cstdlib>

#include "common/diag.h"
#include "common/settings.h"
#include "frontend/expr_side_effects.h"
#include "semantics/annot_resolve.h"
#include "semantics/bigconst.h"
#include "semantics/checks_internal.h"
#include "semantics/ctype.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/resolve.h"
#include "semantics/typecheck.h"

namespace {

[[noreturn]] void MissingExpression() {
  // The hint goes in first because the fatal call does not return.
  AddErrorHint("%s", kNotConstantHint);
  FatalSyntaxError("Expression is not an integer constant expression");
}

// Bytes of an integer kind whose long has been mapped by the data model.
int32_t KindWidth(int32_t kind) {
  switch (kind) {
    case CTYPE_BOOL:
    case CTYPE_CHAR:
    case CTYPE_UCHAR:
      return 1;
    case CTYPE_SHORT:
    case CTYPE_USHORT:
      return 2;
    case CTYPE_INT:
    case CTYPE_UINT:
      return 4;
    case CTYPE_INT128:
    case CTYPE_UINT128:
      return 16;
    // An unmapped long would also land here and count as 8 bytes, which is why IntegerKindOf,
    // DirectKind and CastTargetKind pass kinds through ArchResolveLongKind first.
    default:
      return 8;
  }
}

// The integer kind of a type (long mapped, an enum as its compatible type), or false.
bool IntegerKindOf(CType *type, int32_t *kind) {
  // On false `*kind` keeps its old value, so callers preset CTYPE_INT. The range test below relies
  // on the integer kinds lying together between CTYPE_BOOL and CTYPE_UINT128 in the enum.
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr) return false;
  if (t->tag == CTYPE_ENUM) {
    *kind = EnumCompatibleKind(t->enum_info);
    return true;
  }
  if (t->tag != CTYPE_BASIC || t->basic.kind < CTYPE_BOOL || t->basic.kind > CTYPE_UINT128) {
    return false;
  }
  *kind = ArchResolveLongKind(t->basic.kind);
  return true;
}

// ---- Direct evaluator ------------------------------------------------------------

// The kind an operation on this operand is computed in; an untyped operand
// counts as int, an enum as its compatible type.
int32_t DirectKind(ParsedExpr *operand, ParsedExpr *node) {
  // Unlike IntegerKindOf, which answers false, this stops with an error at `node` when the operand
  // has a type that is not an integer. The error names the whole operation, not the operand.
  if (operand == nullptr || operand->type == nullptr) return CTYPE_INT;
  CType *t = CTypeResolveAlias(operand->type);
  if (t != nullptr && t->tag == CTYPE_ENUM) return EnumCompatibleKind(t->enum_info);
  if (t == nullptr || t->tag != CTYPE_BASIC) ReportNotIntegerConstant(node);
  int32_t kind = ArchResolveLongKind(t->basic.kind);
  if (kind == CTYPE_VOID || kind >= CTYPE_FLOAT) ReportNotIntegerConstant(node);
  return kind;
}

// Keeps the low `width` bytes and copies their top bit upwards: 0xFF at width 1 becomes -1, 0x7F
// stays 127. A width outside 1, 2 and 4 takes all 64 bits unchanged.
int64_t SignExtend(uint64_t bits, int32_t width) {
  switch (width) {
    case 1:
      return static_cast<int8_t>(bits & 0xFF);
    case 2:
      return static_cast<int16_t>(bits & 0xFFFF);
    case 4:
      return static_cast<int32_t>(bits & 0xFFFFFFFFu);
    default:
      return static_cast<int64_t>(bits);
  }
}

// Unsigned counterpart of SignExtend: the bits above `width` bytes are cleared, so 0x1FF at width
// 1 becomes 0xFF.
uint64_t ZeroExtend(uint64_t bits, int32_t width) {
  switch (width) {
    case 1:
      return bits & 0xFF;
    case 2:
      return bits & 0xFFFF;
    case 4:
      return bits & 0xFFFFFFFFu;
    default:
      return bits;
  }
}

// A value of the given kind as the kind's own C value, widened to 64 bits.
int64_t AsKind(int64_t value, int32_t kind) {
  // A bool keeps its low byte here and is not reduced to 0 or 1, so 256 would become 0.
  // ConstExprEvalDirect therefore tests a cast to bool against zero itself instead of calling
  // this.
  if (kind == CTYPE_BOOL) return ZeroExtend(static_cast<uint64_t>(value), 1);
  // Values travel in 64 bits, so a 16-byte kind is treated as 8 bytes wide. For example, 40000 as
  // a short becomes -25536, and -1 as an unsigned short becomes 65535.
  int32_t width = KindWidth(kind) > 8 ? 8 : KindWidth(kind);
  return BasicKindIsSigned(kind) ? SignExtend(static_cast<uint64_t>(value), width)
                            : static_cast<int64_t>(ZeroExtend(static_cast<uint64_t>(value), width));
}

// One arithmetic engine: 32 or 64 bits, signed or unsigned, wrapping.
struct Engine {
  int32_t width;  // 4 or 8
  bool is_signed;
};

// Picks the arithmetic for a kind after promotion. The kind must have its long mapped already: an
// unmapped long would fall to the 32-bit signed default.
Engine EngineOf(int32_t kind) {
  switch (kind) {
    case CTYPE_UINT:
      return {4, false};
    case CTYPE_LONGLONG:
    case CTYPE_INT128:
      return {8, true};
    case CTYPE_ULONGLONG:
    case CTYPE_UINT128:
      return {8, false};
    default:  // int and the promoted narrow kinds
      return {4, true};
  }
}

// Brings raw 64-bit arithmetic back to the engine's range. Adding 1 to 2147483647 gives the bits
// 0x80000000, which become -2147483648 in the signed 32-bit engine and 2147483648 in the unsigned
// one. Working on uint64_t up to this point keeps the wrapping defined in C++.
int64_t Finish(uint64_t bits, Engine engine) {
  return engine.is_signed ? SignExtend(bits, engine.width)
                          : static_cast<int64_t>(ZeroExtend(bits, engine.width));
}

int64_t BinaryInEngine(int32_t op, int64_t a, int64_t b, Engine engine) {
  // Both operands are brought into the engine's range before the operator is looked at, so the
  // comparisons below can use all 64 bits. In the unsigned 32-bit engine -1 becomes 4294967295,
  // and -1 < 1 is then false.
  uint64_t x = static_cast<uint64_t>(Finish(static_cast<uint64_t>(a), engine));
  uint64_t y = static_cast<uint64_t>(Finish(static_cast<uint64_t>(b), engine));
  int64_t sx = static_cast<int64_t>(x), sy = static_cast<int64_t>(y);
  int64_t min = engine.width == 4 ? INT32_MIN : INT64_MIN;
  switch (op) {
    case PBO_ADD:
      return Finish(x + y, engine);
    case PBO_SUB:
      return Finish(x - y, engine);
    case PBO_MUL:
      return Finish(x * y, engine);
    case PBO_DIV:
    case PBO_MOD:
      if (y == 0 || (engine.width == 4 && (y & 0xFFFFFFFFu) == 0)) {
        FatalSymexecError(op == PBO_DIV ? "Constant folding division by zero"
                                        : "Constant folding modulo by zero");
      }
      // C++ leaves INT64_MIN / -1 undefined, and at width 4 the 64-bit quotient would be
      // 2147483648, outside the engine, so that pair is answered separately. The other signed
      // quotients and remainders already fit and need no Finish.
      if (engine.is_signed) {
        // The most negative value divided by -1 wraps to itself, remainder 0.
        if (sx == min && sy == -1) return op == PBO_DIV ? min : 0;
        return op == PBO_DIV ? sx / sy : sx % sy;
      }
      return Finish(op == PBO_DIV ? x / y : x % y, engine);
    case PBO_LT:
      return engine.is_signed ? sx < sy : x < y;
    case PBO_GT:
      return engine.is_signed ? sx > sy : x > y;
    case PBO_LE:
      return engine.is_signed ? sx <= sy : x <= y;
    case PBO_GE:
      return engine.is_signed ? sx >= sy : x >= y;
    case PBO_EQ:
      return x == y;
    case PBO_NE:
      return x != y;
    case PBO_BAND:
      return Finish(x & y, engine);
    case PBO_BOR:
      return Finish(x | y, engine);
    case PBO_XOR:
      return Finish(x ^ y, engine);
    default:
      FatalInternalError("Unexpected operator in constant expression");
  }
}

bool IsBitwise(int32_t op) { return op == PBO_BAND || op == PBO_BOR || op == PBO_XOR; }

int64_t DirectBinary(ParsedExpr *e) {
  int32_t op = e->binop.op;
  // ConstExprEvalInt64 sends expressions containing a shift to the big-integer evaluator, which
  // applies the rules for constant shifts. A shift arriving here means that choice was bypassed,
  // hence an internal error and not a message about the C source.
  if (op == PBO_SHL || op == PBO_SHR) {
    FatalInternalError("Shift reached the non-shift constant evaluator");
  }
  if (op == PBO_LAND || op == PBO_LOR) {
    // The right operand is evaluated only when the left one does not settle the result, as in C.
    // Thus `0 && 1 / 0` folds to 0 instead of stopping on the division.
    int64_t left = ConstExprEvalDirect(e->binop.left);
    if (op == PBO_LAND && left == 0) return 0;
    if (op == PBO_LOR && left != 0) return 1;
    return ConstExprEvalDirect(e->binop.right) != 0 ? 1 : 0;
  }
  // The left operand's type alone selects the engine, also for comparisons, and the right value is
  // read in that same kind.
  int32_t kind = DirectKind(e->binop.left, e);
  int64_t a = ConstExprEvalDirect(e->binop.left);
  int64_t b = ConstExprEvalDirect(e->binop.right);
  // Evaluating the operands moved the current location to them; it is set back so that a division
  // by zero is reported at the operator.
  SetCurrentLocationFrom(e->loc);
  // Narrow operands are taken at their width and promoted to int.
  int32_t width = KindWidth(kind);
  if (width < 4) {
    a = AsKind(a, kind);
    b = AsKind(b, kind);
  }
  int64_t result = BinaryInEngine(op, a, b, EngineOf(kind));
  // Bitwise results are put back into the narrow kind, while arithmetic stays in the promoted int:
  // 200 + 100 on unsigned char operands gives 300, not 44.
  if (width < 4 && IsBitwise(op)) result = AsKind(result, kind);
  return result;
}

int64_t DirectUnary(ParsedExpr *e) {
  int32_t op = e->unop.op;
  // Operators outside these four, such as increments, have no constant value.
  if (op != PUO_NEG && op != PUO_PLUS && op != PUO_NOT && op != PUO_BNOT) {
    ReportNotIntegerConstant(e);
  }
  int32_t kind = DirectKind(e->unop.operand, e);
  int64_t v = ConstExprEvalDirect(e->unop.operand);
  // The operand is read at its narrow width first and then computed as int, so ~ on an unsigned
  // char holding 1 gives -2 and not 254.
  if (KindWidth(kind) < 4) v = AsKind(v, kind);
  Engine engine = EngineOf(kind);
  uint64_t x = static_cast<uint64_t>(Finish(static_cast<uint64_t>(v), engine));
  switch (op) {
    case PUO_NEG:
      // Subtracting from an unsigned zero avoids signed overflow: for an unsigned int 1 the 64-bit
      // difference is all ones, and Finish cuts it to 4294967295. The most negative int comes back
      // as itself.
      return Finish(0 - x, engine);
    case PUO_PLUS:
      return Finish(x, engine);
    case PUO_NOT:
      return x == 0 ? 1 : 0;
    default:
      return Finish(~x, engine);
  }
}

// The basic kind a cast converts to; anything else is not constant.
int32_t CastTargetKind(ParsedExpr *e) {
  ParsedType *target = e->cast.type_name != nullptr ? e->cast.type_name->type : nullptr;
  if (target == nullptr) FatalSyntaxError("Cast is missing a target type");
  // The target is read from the written type name, not from `e->type`. The -1 remains when the
  // name is neither a basic type nor a typedef of one, and the range test at the end turns it into
  // the error.
  int32_t kind = -1;
  if (target->kind == PTY_BASIC) {
    kind = target->basic.code;
  } else if (target->kind == PTY_TYPEDEF_NAME) {
    auto *alias = static_cast<TypeAliasInfo *>(target->named.resolved);
    CType *resolved = alias != nullptr ? CTypeResolveAlias(alias->ctype) : nullptr;
    if (resolved == nullptr) FatalSyntaxError("Cast target type alias is unresolved");
    if (resolved->tag == CTYPE_BASIC) kind = resolved->basic.kind;
  }
  if (kind <= CTYPE_VOID || kind >= CTYPE_FLOAT) ReportNotIntegerConstant(e);
  return ArchResolveLongKind(kind);
}

int64_t DirectConditional(ParsedExpr *e) {
  ParsedExpr *cond = e->conditional.cond;
  // The condition is tested at the width of its own type, or as a 4-byte int when it has no type
  // yet. Bits above that width do not count, so a raw 256 in an unsigned char condition is false.
  int32_t width = 4;
  if (cond != nullptr && cond->type != nullptr) {
    int32_t kind = DirectKind(cond, e);
    width = KindWidth(kind) > 8 ? 8 : KindWidth(kind);
  }
  int64_t c = ConstExprEvalDirect(cond);
  bool truth = ZeroExtend(static_cast<uint64_t>(c), width) != 0;
  // Just the selected arm is evaluated, so `1 ? 2 : 1 / 0` yields 2 without reaching the division.
  return ConstExprEvalDirect(truth ? e->conditional.then_expr : e->conditional.else_expr);
}

// The bit-field member an object of the type holds (see CTypeBitFieldMember).
FieldInfo *ParsedTypeBitFieldMember(const ParsedType *type) {
  while (type != nullptr && type->kind == PTY_ARRAY) type = type->array.element;
  // Array dimensions were peeled off above, so an array of records answers as its element does. A
  // pointer gives null, even when it points to a record with a bit-field, because the pointer
  // object itself does not hold one.
  if (type == nullptr) return nullptr;
  if (type->kind == PTY_STRUCT || type->kind == PTY_UNION) {
    auto *record = static_cast<RecordInfo *>(type->named.resolved);
    return record != nullptr ? record->bitfield_member : nullptr;
  }
  if (type->kind == PTY_TYPEDEF_NAME && type->named.resolved != nullptr) {
    return CTypeBitFieldMember(static_cast<TypeAliasInfo *>(type->named.resolved)->ctype);
  }
  return nullptr;
}

int64_t SizeofType(ParsedExpr *e) {
  ParsedType *type = e->sizeof_type.type_name != nullptr ? e->sizeof_type.type_name->type : nullptr;
  if (type == nullptr) FatalSyntaxError("sizeof is missing an operand type");
  // The layout gives a bit-field its whole type, unlike the compiler's.
  if (ParasStopAtBitFields && ParsedTypeBitFieldMember(type) != nullptr) {
    // The location must be set before the fatal call, which is what reports the member found.
    SetCurrentLocationFrom(e->loc);
    FatalBitFieldMember(ParsedTypeBitFieldMember(type), "this sizeof");
  }
  // The bounds must be folded and checked before the size is taken. ParsedTypeSizeOf can fold a
  // bound itself, but it cuts the value to 32 bits and does not run CheckBound, so a negative
  // bound would not be reported there.
  ArrayBoundsEvalInType(type);
  return ParsedTypeSizeOf(type);
}

// Types a `sizeof e`, which turns it into `sizeof(T)`.
void ResolveSizeofExpr(ParsedExpr *e) {
  // The type checker rewrites the node in place, and the changed kind is the sign of success.
  // Callers can then pass the same node straight to SizeofType.
  TypeCheckExpr(e);
  if (e->kind != PE_SIZEOF_TYPE) {
    SetCurrentLocationFrom(e->loc);
    FatalSyntaxError("Failed to resolve sizeof expression operand type");
  }
}

// ---- Big-integer evaluator -----------------------------------------------------------

BigConst *EvalBig(ParsedExpr *e, int32_t mode);
void CheckInitializer(ParsedInitializer *init);

BigConst *Bool(bool value) { return BigConstFromUint64(value ? 1 : 0); }

// The truth of an operand in the given mode: 1, 0 or -1 (not constant).
int32_t Truth(ParsedExpr *e, int32_t mode) {
  // Frees the value, so callers have nothing to release. In CONST_EVAL_CHECKING the answer is -1
  // even for a constant, because EvalBig then yields no value; the call still checks the shifts
  // inside the operand.
  BigConst *v = EvalBig(e, mode);
  if (v == nullptr) return -1;
  int32_t truth = BigConstIsZero(v) ? 0 : 1;
  BigConstFree(v);
  return truth;
}

BigConst *BigShift(ParsedExpr *e, int32_t mode) {
  // Checking mode returns no values, but the rules below need them. Tolerant mode supplies
  // whichever operands are constant and leaves the others null.
  int32_t operand_mode = mode == CONST_EVAL_CHECKING ? CONST_EVAL_TOLERANT : mode;
  BigConst *left = EvalBig(e->binop.left, operand_mode);
  BigConst *count = EvalBig(e->binop.right, operand_mode);
  SetCurrentLocationFrom(e->loc);
  int32_t kind = CTYPE_INT;
  if (e->binop.left == nullptr || !IntegerKindOf(e->binop.left->type, &kind)) kind = CTYPE_INT;
  // The bit width comes from the left operand's type, not from the type of the count. For a 4-byte
  // int it is 32, so counts 0 to 31 pass and 32 stops.
  int32_t w = 8 * KindWidth(kind);
  // The count is checked even when the left operand is not constant, so `x << 40` stops for an int
  // x. A count with more than one base-256 digit is at least 256, above the largest width of 128;
  // BigConstCompare decides the rest.
  if (count != nullptr) {
    BigConst *bound = BigConstFromUint64(static_cast<uint64_t>(w));
    bool outside = count->sign == 0 || count->count > 1 || BigConstCompare(count, bound) >= 0;
    BigConstFree(bound);
    if (outside) {
      BigConstFree(left);
      BigConstFree(count);
      FatalSyntaxError("Shift count is outside the range [0, %d) in a constant expression", w);
    }
  }
  bool is_left = e->binop.op == PBO_SHL;
  // This too is tested with whatever is known: a negative left operand stops the shift even if the
  // count is not constant. Zero carries sign 1 and passes.
  if (left != nullptr && left->sign == 0) {
    BigConstFree(left);
    BigConstFree(count);
    if (is_left) FatalSyntaxError("Negative left operand of left shift in a constant expression");
    FatalSyntaxError(
        "Right shift of a negative signed value is implementation-defined in a constant "
        "expression");
  }
  // With one side unknown there is no result, but the other side may hold a value and must be
  // released. BigConstFree ignores the null one.
  if (left == nullptr || count == nullptr) {
    BigConstFree(left);
    BigConstFree(count);
    return nullptr;
  }
  // Both shift functions consume `left` and `count`, so neither may be used or freed from here on.
  if (!is_left) return BigConstShiftRight(left, count);
  BigConst *result = BigConstShiftLeft(left, count);
  // A signed result must stay below 2 to the power w - 1. With w = 32 the limit is 2147483648: `1
  // << 30` passes, while `1 << 31` equals the limit and stops. An unsigned result is left exact
  // here and wrapped by EvalBig's final cut, so `3u << 31` goes from 6442450944 to 2147483648.
  if (BasicKindIsSigned(kind)) {
    BigConst *limit =
        BigConstShiftLeft(BigConstFromUint64(1), BigConstFromUint64(static_cast<uint64_t>(w - 1)));
    bool overflow = BigConstCompare(result, limit) >= 0;
    BigConstFree(limit);
    if (overflow) {
      BigConstFree(result);
      FatalSyntaxError("Signed left shift overflows in a constant expression");
    }
  }
  return result;
}

BigConst *BigBinary(ParsedExpr *e, int32_t mode) {
  int32_t op = e->binop.op;
  if (op == PBO_SHL || op == PBO_SHR) return BigShift(e, mode);
  if (op == PBO_LAND || op == PBO_LOR) {
    // When the right side holds no shift, checking needs to walk just the left side, and no value
    // has to be worked out.
    if (mode == CONST_EVAL_CHECKING && !ExprHasShift(e->binop.right)) {
      EvalBig(e->binop.left, CONST_EVAL_CHECKING);
      return nullptr;
    }
    // The right side does hold a shift if this is checking mode, so the left value is needed to
    // know whether C would evaluate it. `0 && (1 << 99)` passes, `1 && (1 << 99)` stops, and with
    // an unknown left side the right one is not examined.
    int32_t left = Truth(e->binop.left, mode == CONST_EVAL_CHECKING ? CONST_EVAL_TOLERANT : mode);
    if (left < 0) return nullptr;
    if (op == PBO_LAND && left == 0) return Bool(false);
    if (op == PBO_LOR && left == 1) return Bool(true);
    int32_t right = Truth(e->binop.right, mode);
    return right < 0 ? nullptr : Bool(right == 1);
  }
  // Both operands are evaluated before either is tested for null, so shifts in the right one are
  // checked even when the left one is not constant.
  BigConst *a = EvalBig(e->binop.left, mode);
  BigConst *b = EvalBig(e->binop.right, mode);
  SetCurrentLocationFrom(e->loc);
  if (a == nullptr || b == nullptr) {
    BigConstFree(a);
    BigConstFree(b);
    return nullptr;
  }
  // BigConstDiv and BigConstMod are fatal on a zero divisor. Tolerant mode must answer "not
  // constant" instead, so the case is caught before the call; strict mode goes on to the fatal
  // error. Checking mode has already returned above, as its operands are null.
  if (mode == CONST_EVAL_TOLERANT && (op == PBO_DIV || op == PBO_MOD) && BigConstIsZero(b)) {
    BigConstFree(a);
    BigConstFree(b);
    return nullptr;
  }
  // The operations in this switch consume `a` and `b`. Their results are exact and may exceed the
  // C type until EvalBig cuts them.
  switch (op) {
    case PBO_ADD:
      return BigConstAdd(a, b);
    case PBO_SUB:
      return BigConstSub(a, b);
    case PBO_MUL:
      return BigConstMul(a, b);
    case PBO_DIV:
      return BigConstDiv(a, b);
    case PBO_MOD:
      return BigConstMod(a, b);
    case PBO_BAND:
      return BigConstAnd(a, b);
    case PBO_BOR:
      return BigConstOr(a, b);
    case PBO_XOR:
      return BigConstXor(a, b);
    default:
      break;
  }
  // Comparison leaves its operands alone, unlike the arithmetic above, so they are freed here once
  // the ordering is known.
  int32_t c = BigConstCompare(a, b);
  BigConstFree(a);
  BigConstFree(b);
  switch (op) {
    case PBO_LT:
      return Bool(c < 0);
    case PBO_GT:
      return Bool(c > 0);
    case PBO_LE:
      return Bool(c <= 0);
    case PBO_GE:
      return Bool(c >= 0);
    case PBO_EQ:
      return Bool(c == 0);
    case PBO_NE:
      return Bool(c != 0);
    default:
      FatalInternalError("Unexpected operator in constant expression");
  }
}

BigConst *BigConditional(ParsedExpr *e, int32_t mode) {
  // Without a shift in either arm, checking has to visit just the condition. Otherwise the
  // condition's value is needed to choose which arm's shifts count.
  if (mode == CONST_EVAL_CHECKING && !ExprHasShift(e->conditional.then_expr) &&
      !ExprHasShift(e->conditional.else_expr)) {
    EvalBig(e->conditional.cond, CONST_EVAL_CHECKING);
    return nullptr;
  }
  int32_t truth =
      Truth(e->conditional.cond, mode == CONST_EVAL_CHECKING ? CONST_EVAL_TOLERANT : mode);
  // An unknown condition ends the evaluation with neither arm visited, so a bad shift in an arm is
  // reported only if that arm is known to be selected.
  if (truth < 0) return nullptr;
  return EvalBig(truth ? e->conditional.then_expr : e->conditional.else_expr, mode);
}

// Calls, dereferences and the other non-constant forms with operands.
BigConst *BigOperandsOnly(ParsedExpr *e, int32_t mode) {
  // Strict mode stops at once. The other modes have no value to return, but they still walk the
  // operands so that a bad shift inside a call argument or an index is found. Those walks run in
  // checking mode, which returns null, so their ignored results leak nothing.
  if (mode == CONST_EVAL_STRICT) ReportNotIntegerConstant(e);
  switch (e->kind) {
    case PE_CALL:
      EvalBig(e->call.callee, CONST_EVAL_CHECKING);
      for (ParsedArg *a = e->call.args; a != nullptr; a = a->next) {
        EvalBig(a->expr, CONST_EVAL_CHECKING);
      }
      break;
    case PE_DEREF:
    case PE_ADDRESS_OF:
      EvalBig(e->operand.operand, CONST_EVAL_CHECKING);
      break;
    case PE_DOT:
    case PE_ARROW:
      EvalBig(e->member.operand, CONST_EVAL_CHECKING);
      break;
    case PE_INDEX:
      EvalBig(e->index.array, CONST_EVAL_CHECKING);
      EvalBig(e->index.index, CONST_EVAL_CHECKING);
      break;
    case PE_COMPOUND_LIT:
      CheckInitializer(e->compound.init);
      break;
    default:
      break;
  }
  return nullptr;
}

// Cuts a constant to the node's integer type.
BigConst *CutToKind(BigConst *v, int32_t kind) {
  // Conversion to bool asks whether the value is nonzero, so 256 must become 1; keeping the low 8
  // bits would give 0. The double negation does this, each step consuming its input.
  if (kind == CTYPE_BOOL) return BigConstLogicalNot(BigConstLogicalNot(v));
  // The largest width, 128, fits the 0-255 range the cutting functions accept, and they consume
  // both `v` and `bits`. The value 300 becomes 44 as an unsigned char, and 200 becomes -56 in a
  // signed 8-bit kind.
  BigConst *bits = BigConstFromUint64(static_cast<uint64_t>(8 * KindWidth(kind)));
  return BasicKindIsSigned(kind) ? BigConstSignedLastNBits(v, bits) : BigConstUnsignedLastNBits(v, bits);
}

// The mode decides what happens to a non-constant expression. Strict reports it, so its callers
// get a value; tolerant returns null; checking visits subexpressions for bad shifts and returns
// null throughout. Bad shifts are fatal in all three. A non-null result belongs to the caller and
// is already cut to the node's integer type, so a parent operation works on values its operands'
// types can hold.
BigConst *EvalBig(ParsedExpr *e, int32_t mode) {
  if (e == nullptr) MissingExpression();
  SetCurrentLocationFrom(e->loc);
  int32_t kind = CTYPE_INT;
  bool has_kind = IntegerKindOf(e->type, &kind);
  if (mode == CONST_EVAL_STRICT && !has_kind) ReportNotIntegerConstant(e);
  bool checking = mode == CONST_EVAL_CHECKING;
  BigConst *v = nullptr;
  switch (static_cast<ParsedExprKind>(e->kind)) {
    case PE_INT_LIT:
      if (!checking) v = BigConstFromUint64(e->int_lit.value);
      break;
    case PE_ENUMERATOR:
      if (checking) break;
      if (e->enumerator.info == nullptr) {
        FatalSyntaxError("Enumerator literal is missing binding information");
      }
      // A negative enumerator is widened with its sign and passed on as a huge unsigned number: -1
      // becomes 2 to the power 64, minus 1. CutToKind then keeps the low bits of the node's type
      // and recovers -1 for an int.
      v = BigConstFromUint64(static_cast<uint64_t>(static_cast<int64_t>(e->enumerator.info->value)));
      break;
    case PE_SIZEOF_TYPE:
      if (!checking) v = BigConstFromUint64(static_cast<uint64_t>(SizeofType(e)));
      break;
    case PE_SIZEOF_EXPR:
      if (checking) break;
      // This turns the node into PE_SIZEOF_TYPE, the form SizeofType reads, so it has to come
      // first.
      ResolveSizeofExpr(e);
      v = BigConstFromUint64(static_cast<uint64_t>(SizeofType(e)));
      break;
    case PE_CAST:
      // The conversion itself happens at the end of this function, where the operand's value is
      // cut to the cast node's own type.
      v = EvalBig(e->cast.operand, mode);
      break;
    case PE_UNOP: {
      int32_t op = e->unop.op;
      // Other unary operators, such as increments, give no constant, but their operand may still
      // contain a shift to check.
      if (op != PUO_NEG && op != PUO_PLUS && op != PUO_NOT && op != PUO_BNOT) {
        if (mode == CONST_EVAL_STRICT) ReportNotIntegerConstant(e);
        EvalBig(e->unop.operand, CONST_EVAL_CHECKING);
        break;
      }
      v = EvalBig(e->unop.operand, mode);
      if (v == nullptr) break;
      if (op == PUO_NEG) {
        // Negation changes `v` in place; the two operations below free it and return a new value,
        // so their result must be assigned.
        BigConstNegate(v);
      } else if (op == PUO_NOT) {
        v = BigConstLogicalNot(v);
      } else if (op == PUO_BNOT) {
        v = BigConstBitNot(v);
      }
      break;
    }
    case PE_BINOP:
      v = BigBinary(e, mode);
      break;
    case PE_CONDITIONAL:
      v = BigConditional(e, mode);
      break;
    case PE_CALL:
    case PE_DEREF:
    case PE_ADDRESS_OF:
    case PE_DOT:
    case PE_ARROW:
    case PE_INDEX:
    case PE_COMPOUND_LIT:
      v = BigOperandsOnly(e, mode);
      break;
    case PE_FLOAT_LIT:
    case PE_STRING_LIT:
    case PE_VAR:
      break;
  }
  if (v != nullptr) {
    // A value is dropped when the caller wants checks alone, or when the node has no integer type
    // to cut it to, such as a cast to a floating type.
    if (checking || !has_kind) {
      BigConstFree(v);
      v = nullptr;
    } else {
      // This is where exact arithmetic takes on the C type's range: 2147483647 + 1 in an int node
      // is 2147483648 before the cut and -2147483648 after it.
      v = CutToKind(v, kind);
    }
  }
  if (v == nullptr && mode == CONST_EVAL_STRICT) ReportNotIntegerConstant(e);
  return v;
}

void CheckInitializer(ParsedInitializer *init) {
  if (init == nullptr) return;
  if (init->kind == PI_EXPR) {
    EvalBig(init->expr, CONST_EVAL_CHECKING);
    return;
  }
  for (ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    for (ParsedDesignator *d = item->designators; d != nullptr; d = d->next) {
      // Designator indexes are expressions of their own and can hold shifts, so they are checked
      // along with the initial values.
      if (d->kind == PDS_INDEX) EvalBig(d->index, CONST_EVAL_CHECKING);
    }
    CheckInitializer(item->init);
  }
}

// ---- Array bounds -------------------------------------------------------------------

void BoundsInTypeName(ParsedTypeName *type_name, const char *missing) {
  ParsedType *type = type_name != nullptr ? type_name->type : nullptr;
  if (type == nullptr) FatalSyntaxError("%s", missing);
  ArrayBoundsEvalInType(type);
}

// The folded bound as its full value: unsigned types by their bit pattern.
void CheckBound(ParsedExpr *size) {
  SetCurrentLocationFrom(size->loc);
  CType *type = CTypeResolveAlias(size->type);
  int32_t kind = CTYPE_INT;
  // A bound whose type is not an integer kind is treated as signed.
  bool is_signed = !IntegerKindOf(type, &kind) || BasicKindIsSigned(kind);
  uint64_t bits = size->int_lit.value;
  // The sign is tested before the upper limit, since the bits of a negative bound would also
  // exceed 2147483647 and get the wrong message. The same bits in an unsigned type are a large
  // bound and fall through to that limit. Zero passes both tests.
  if (is_signed && static_cast<int64_t>(bits) < 0) {
    AddErrorHint(
        "Array bound evaluates to %lld.\nC array bounds must be non-negative integer constants; "
        "use a positive constant or change this object to a pointer if the size is not known "
        "here.\n",
        static_cast<long long>(bits));
    FatalSyntaxError("Array with a negative size");
  }
  if (bits > 2147483647u) {
    AddErrorHint("Array bound evaluates to %llu.\nArray bounds above 2147483647 are not supported.\n",
                 static_cast<unsigned long long>(bits));
    FatalSyntaxError("Array with a size above 2147483647");
  }
}

[[noreturn]] void SizeTooLarge() {
  FatalSyntaxError("Cannot compute size of type: it exceeds %d bytes.", INT32_MAX);
}

}  // namespace

// ---- Evaluators -------------------------------------------------------------------------

int64_t ConstExprEvalInt64(ParsedExpr *e) {
  // Expressions without a shift use the 64-bit evaluator, and a null one goes there too, to be
  // reported as missing. With a shift, the exact evaluator runs in strict mode, so `v` is not null
  // below.
  if (e == nullptr || !ExprHasShift(e)) return ConstExprEvalDirect(e);
  BigConst *v = ConstExprEvalBig(e, CONST_EVAL_STRICT);
  // Beyond 64 bits, or below the most negative 64-bit value.
  bool too_large = v->count > 8;
  // The digit count must be tested first because BigConstMagnitudeToInt64 is itself fatal above 8
  // digits. A negative value may reach a magnitude of 2 to the power 63. A positive one may use
  // all 64 bits and is returned as its bit pattern, so the largest unsigned value comes back as
  // -1.
  if (!too_large && v->sign == 0) {
    too_large = BigConstMagnitudeToInt64(v) > 0x8000000000000000ull;
  }
  if (too_large) {
    BigConstFree(v);
    // Evaluation left the location at some subexpression; the error belongs to the whole
    // expression.
    SetCurrentLocationFrom(e->loc);
    FatalSyntaxError("Constant expression exceeds the supported 64-bit result range");
  }
  uint64_t magnitude = BigConstMagnitudeToInt64(v);
  bool negative = v->sign == 0;
  BigConstFree(v);
  // Negating in unsigned arithmetic lets the magnitude 0x8000000000000000 become the most negative
  // 64-bit value without signed overflow.
  return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

int64_t ConstExprEvalDirect(ParsedExpr *e) {
  if (e == nullptr) MissingExpression();
  SetCurrentLocationFrom(e->loc);
  switch (static_cast<ParsedExprKind>(e->kind)) {
    case PE_INT_LIT:
      // The literal's bits are returned as stored; the operation or cast around it narrows them to
      // its own kind.
      return static_cast<int64_t>(e->int_lit.value);
    case PE_ENUMERATOR:
      if (e->enumerator.info == nullptr) {
        FatalSyntaxError("Enumerator literal is missing binding information");
      }
      return e->enumerator.info->value;
    case PE_SIZEOF_TYPE:
      return SizeofType(e);
    case PE_SIZEOF_EXPR:
      ResolveSizeofExpr(e);
      return SizeofType(e);
    case PE_CAST: {
      // The target is examined before the operand, so an unsuitable cast is reported ahead of
      // errors inside its operand.
      int32_t kind = CastTargetKind(e);
      int64_t value = ConstExprEvalDirect(e->cast.operand);
      if (kind == CTYPE_BOOL) return value != 0 ? 1 : 0;
      return AsKind(value, kind);
    }
    case PE_UNOP:
      return DirectUnary(e);
    case PE_BINOP:
      return DirectBinary(e);
    case PE_CONDITIONAL:
      return DirectConditional(e);
    case PE_FLOAT_LIT:
    case PE_STRING_LIT:
    case PE_VAR:
    case PE_CALL:
    case PE_DEREF:
    case PE_ADDRESS_OF:
    case PE_INDEX:
    case PE_DOT:
    case PE_ARROW:
    case PE_COMPOUND_LIT:
      ReportNotIntegerConstant(e);
  }
  FatalInternalError("ConstExprEvalDirect: unknown expression kind %d", e->kind);
}

// The caller frees the result. Null is possible in tolerant mode and certain in checking mode.
BigConst *ConstExprEvalBig(ParsedExpr *e, int32_t mode) { return EvalBig(e, mode); }

int32_t ConstExprTruth(ParsedExpr *e, int32_t mode) { return Truth(e, mode); }

// Nothing is lost by ignoring the result, because checking mode frees its values and returns null.
void ConstExprCheckShifts(ParsedExpr *e) { EvalBig(e, CONST_EVAL_CHECKING); }

void ConstExprCheckInitializer(ParsedInitializer *init) { CheckInitializer(init); }

// ---- Array bounds --------------------------------------------------------------------------

void ArrayBoundsEvalInType(ParsedType *type) {
  if (type == nullptr) FatalSyntaxError("Missing type while evaluating compile-time constants");
  SetCurrentLocationFrom(type->loc);
  switch (static_cast<ParsedTypeKind>(type->kind)) {
    case PTY_ARRAY:
      ArrayBoundsEvalInType(type->array.element);
      // Handling the element type moved the location, so it is set back to this array before its
      // own bound is judged.
      SetCurrentLocationFrom(type->loc);
      if (type->array.size == nullptr) {
        AddErrorHint(
            "Array type has no explicit bound. Local arrays and complete object types must "
            "specify a constant size.\n");
        FatalSyntaxError("Array with unknown size");
      }
      // Folding has to come before CheckBound, which reads the bound as an integer literal.
      // ParsedTypeSizeOf later finds that literal and does not fold again.
      FoldIntegerConstantExpr(type->array.size);
      CheckBound(type->array.size);
      return;
    case PTY_POINTER:
      ArrayBoundsEvalInType(type->pointer.pointee);
      return;
    case PTY_FUNCTION:
      for (ParsedVarDeclList *p = type->function.params; p != nullptr; p = p->next) {
        ParsedType *param = p->decl != nullptr && p->decl->type_name != nullptr
                                ? p->decl->type_name->type
                                : nullptr;
        if (param == nullptr) {
          FatalSyntaxError("Malformed function parameter while evaluating compile-time constants");
        }
        ArrayBoundsEvalInType(param);
      }
      ArrayBoundsEvalInType(type->function.result);
      return;
    case PTY_STRUCT_DEF:
    case PTY_UNION_DEF:
    case PTY_ENUM_DEF:
      FatalSyntaxError(
          "Anonymous aggregate type was not resolved before compile-time constant evaluation");
    // Named types end the walk; the members of a record or the type behind a typedef are not
    // visited from here.
    case PTY_BASIC:
    case PTY_STRUCT:
    case PTY_UNION:
    case PTY_ENUM:
    case PTY_TYPEDEF_NAME:
      return;
  }
  FatalInternalError("ArrayBoundsEvalInType: unknown parsed type kind %d", type->kind);
}

void ArrayBoundsEvalInExpr(ParsedExpr *e) {
  if (e == nullptr) return;
  SetCurrentLocationFrom(e->loc);
  switch (static_cast<ParsedExprKind>(e->kind)) {
    case PE_CAST:
      BoundsInTypeName(e->cast.type_name, "Cast is missing a target type");
      // A cast goes on to the operand walk below, since its operand may contain further type
      // names.
      break;
    case PE_SIZEOF_TYPE:
      BoundsInTypeName(e->sizeof_type.type_name, "sizeof is missing an operand type");
      return;
    case PE_COMPOUND_LIT:
      BoundsInTypeName(e->compound.type_name, "Missing C type in compound literal");
      ArrayBoundsEvalInInitializer(e->compound.init);
      // Returning here keeps ForEachOperand from visiting the initializer's expressions a second
      // time.
      return;
    default:
      break;
  }
  // The operands in order; of a call, the arguments but not the callee.
  ForEachOperand(e, false, ArrayBoundsEvalInExpr);
  // ForEachOperand does not reach the annotations attached to a call, so the bounds in their
  // bindings are handled separately.
  if (e->kind == PE_CALL) {
    for (ParsedCallAnnotation *a = e->call.annot; a != nullptr; a = a->next) {
      ArrayBoundsEvalInAnnotationList(a->bindings);
    }
  }
}

void ArrayBoundsEvalInInitializer(ParsedInitializer *init) {
  if (init == nullptr) return;
  if (init->kind == PI_EXPR) {
    ArrayBoundsEvalInExpr(init->expr);
    return;
  }
  for (ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    ArrayBoundsEvalInInitializer(item->init);
  }
}

// ---- Sizes ---------------------------------------------------------------------------------

int32_t ParsedTypeSizeOf(ParsedType *type) {
  // The running factor of nested arrays stays in 64 bits and is checked at
  // every step, so an oversized type is reported instead of wrapping.
  int64_t factor = 1;
  // Each array level multiplies the factor and moves on to its element; another type supplies the
  // unit and ends the loop. For an int array [3][4] the factor goes 3, 12, and with a unit of 4
  // the size is 48.
  for (;;) {
    if (type == nullptr) FatalSyntaxError("Cannot compute size of NULL type");
    int64_t unit = 0;
    switch (static_cast<ParsedTypeKind>(type->kind)) {
      case PTY_BASIC: {
        CType *basic = CTypeBasic(static_cast<CTypeBasicKind>(type->basic.code));
        // Taking a reference before the release lets CTypeRelease dispose of a type nobody else
        // holds, the same pattern as DropType.
        basic->references++;
        unit = CTypeSizeOf(basic);
        CTypeRelease(basic);
        break;
      }
      case PTY_STRUCT:
      case PTY_UNION: {
        auto *record = static_cast<RecordInfo *>(type->named.resolved);
        if (record == nullptr) {
          FatalSyntaxError(type->kind == PTY_STRUCT ? "Cannot compute size of unresolved struct type"
                                                    : "Cannot compute size of unresolved union type");
        }
        // The size is read from the record, so its layout has to be computed beforehand.
        unit = record->size;
        break;
      }
      case PTY_POINTER:
        unit = ArchPointerSize();
        break;
      case PTY_ARRAY: {
        ParsedExpr *size = type->array.size;
        if (size == nullptr) FatalSyntaxError("Array with unknown size");
        if (size->kind != PE_INT_LIT) FoldIntegerConstantExpr(size);
        uint32_t length = static_cast<uint32_t>(size->int_lit.value);
        // A zero length makes the whole size 0 at once, without looking at the element type.
        if (length == 0) return 0;
        factor *= length;
        // The factor was at most INT32_MAX before this step and the length is below 2 to the power
        // 32, so the product stays within int64_t and the test sees the true value.
        if (factor > INT32_MAX) SizeTooLarge();
        type = type->array.element;
        continue;
      }
      case PTY_FUNCTION:
      case PTY_STRUCT_DEF:
      case PTY_UNION_DEF:
      case PTY_ENUM_DEF:
        FatalSyntaxError("Cannot compute size of function or unresolved anonymous aggregate type");
      case PTY_TYPEDEF_NAME: {
        auto *alias = static_cast<TypeAliasInfo *>(type->named.resolved);
        if (alias == nullptr || alias->ctype == nullptr) {
          FatalSyntaxError("Cannot compute size of unresolved type alias");
        }
        unit = CTypeSizeOf(alias->ctype);
        break;
      }
      case PTY_ENUM:
        unit = 4;
        break;
      default:
        unit = 4;
        break;
    }
    if (unit * factor > INT32_MAX) SizeTooLarge();
    return static_cast<int32_t>(unit * factor);
  }
}

int32_t ParsedTypeAlignOf(ParsedType *type) {
  for (;;) {
    if (type == nullptr) FatalSyntaxError("Cannot compute alignment of NULL type");
    switch (static_cast<ParsedTypeKind>(type->kind)) {
      case PTY_BASIC: {
        CType *basic = CTypeBasic(static_cast<CTypeBasicKind>(type->basic.code));
        basic->references++;
        int32_t align = CTypeAlignOf(basic);
        CTypeRelease(basic);
        return align;
      }
      case PTY_STRUCT:
      case PTY_UNION: {
        auto *record = static_cast<RecordInfo *>(type->named.resolved);
        if (record == nullptr) {
          FatalSyntaxError(type->kind == PTY_STRUCT
                               ? "Cannot compute alignment of unresolved struct type"
                               : "Cannot compute alignment of unresolved union type");
        }
        return static_cast<int32_t>(record->align);
      }
      case PTY_POINTER:
        return ArchPointerSize();
      case PTY_ARRAY:
        // An array is aligned like its element, so the bound is neither needed nor folded.
        type = type->array.element;
        continue;
      case PTY_FUNCTION:
      case PTY_STRUCT_DEF:
      case PTY_UNION_DEF:
      case PTY_ENUM_DEF:
        FatalSyntaxError(
            "Cannot compute alignment of function or unresolved anonymous aggregate type");
      case PTY_TYPEDEF_NAME: {
        auto *alias = static_cast<TypeAliasInfo *>(type->named.resolved);
        if (alias == nullptr || alias->ctype == nullptr) {
          FatalSyntaxError("Cannot compute alignment of unresolved type alias");
        }
        return CTypeAlignOf(alias->ctype);
      }
      default:
        return 4;
    }
  }
}

// ---- Layout ---------------------------------------------------------------------------------

int32_t RoundUpToGranularity(int32_t value, int32_t granularity) {
  if (granularity <= 0) FatalInternalError("Cannot round up by non-positive granularity %d", granularity);
  if (value < 0) FatalInternalError("Cannot round up negative value %d", value);
  // Works for granularities that are not powers of two as well. With 13 and 8 the rest is 5, so 3
  // is added to give 16.
  int32_t rest = value % granularity;
  if (rest == 0) return value;
  // Comparing against the remaining room avoids performing the addition that would overflow.
  if (value > INT32_MAX - (granularity - rest)) {
    FatalInternalError("Rounding %d up by granularity %d would overflow", value, granularity);
  }
  return value + (granularity - rest);
}

int32_t IntMax(int32_t a, int32_t b) { return a > b ? a : b; }

namespace {

// Rounding that reports an oversized record as a size error.
int32_t RoundSize(int64_t value, int32_t granularity) {
  // The test runs in 64 bits before the value is narrowed. It also reports oversized types as an
  // error in the C source, ahead of the internal error in RoundUpToGranularity.
  if (value + granularity - 1 > INT32_MAX) SizeTooLarge();
  return RoundUpToGranularity(static_cast<int32_t>(value), granularity);
}

const char *FieldName(const FieldInfo *field) {
  return field->name != nullptr ? field->name : "<anonymous>";
}

}  // namespace

// Places fields in list order and writes their offsets. For char, int, char from offset 0, with
// int aligned to 4, the offsets are 0, 4 and 8, the end is 9, and the total is 12. The start
// values let a layout continue after space already taken.
int32_t StructLayoutFields(FieldInfo *fields, int32_t start_offset, int32_t start_align,
                           int32_t *size, int32_t *align) {
  int64_t offset = start_offset;
  int32_t alignment = start_align;
  for (FieldInfo *f = fields; f != nullptr; f = f->next) {
    if (f->ctype == nullptr) FatalSyntaxError("Struct field `%s' has no resolved type", FieldName(f));
    int32_t a = CTypeAlignOf(f->ctype);
    int32_t s = CTypeSizeOf(f->ctype);
    offset = RoundSize(offset, a);
    f->offset = static_cast<int32_t>(offset);
    offset += s;
    // Checking after each field keeps the running offset within 32 bits, so the next rounding and
    // the stored offset start from a valid value.
    if (offset > INT32_MAX) SizeTooLarge();
    alignment = IntMax(alignment, a);
  }
  // The end is padded to the strictest alignment so that the next element of an array of this
  // struct is aligned too.
  int32_t total = RoundSize(offset, alignment);
  if (size != nullptr) *size = total;
  if (align != nullptr) *align = alignment;
  return total;
}

// All fields share offset 0, and the size is the largest one rounded up to the strictest
// alignment: a 4-byte int with a 5-byte char array gives 5, then 8. The start values act as lower
// limits for both results.
int32_t UnionLayoutFields(FieldInfo *fields, int32_t start_size, int32_t start_align,
                          int32_t *size, int32_t *align) {
  int32_t largest = start_size;
  int32_t alignment = start_align;
  for (FieldInfo *f = fields; f != nullptr; f = f->next) {
    if (f->ctype == nullptr) FatalSyntaxError("Union field `%s' has no resolved type", FieldName(f));
    f->offset = 0;
    largest = IntMax(largest, CTypeSizeOf(f->ctype));
    alignment = IntMax(alignment, CTypeAlignOf(f->ctype));
  }
  int32_t total = RoundSize(largest, alignment);
  if (size != nullptr) *size = total;
  if (align != nullptr) *align = alignment;
  return total;
}

void StructLayout(RecordInfo *record) {
  if (record == nullptr) FatalSyntaxError("Cannot compute layout of NULL struct");
  int32_t size = 0, align = 1;
  // A record without fields ends up with size 0 and alignment 1.
  StructLayoutFields(record->fields, 0, 1, &size, &align);
  record->size = static_cast<uint32_t>(size);
  record->align = static_cast<uint32_t>(align);
}

void UnionLayout(RecordInfo *record) {
  if (record == nullptr) FatalSyntaxError("Cannot compute layout of NULL union");
  int32_t size = 0, align = 1;
  UnionLayoutFields(record->fields, 0, 1, &size, &align);
  record->size = static_cast<uint32_t>(size);
  record->align = static_cast<uint32_t>(align);
}
