// Result and flag terms of the 32-bit instructions, jump conditions and
// memory-operand addresses.
#include "SymExec/SymExec/InlineAsmAlu.h"

#include <cstdlib>

#include "SymExec/SymExec/InlineAsmProgram.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/poly_type.h"
#include "common/diag.h"
#include "semantics/bigconst.h"
#include "semantics/env.h"

namespace {

// The ExprValNew constructors take over the terms passed to them, so a borrowed operand goes in
// through this copy. A term used twice needs two copies.
ExprVal *Copy(const ExprVal *x) { return ExprValDeepCopy(x); }
ExprVal *Const(uint64_t v) { return ExprValNewConst(v); }
ExprVal *Bin(int32_t op, ExprVal *l, ExprVal *r) { return ExprValNewBinop(op, l, r); }
ExprVal *Xor(ExprVal *l, ExprVal *r) { return Bin(EXPR_BINOP_XOR, l, r); }
ExprVal *Or(ExprVal *l, ExprVal *r) { return Bin(EXPR_BINOP_OR, l, r); }
ExprVal *And(ExprVal *l, ExprVal *r) { return Bin(EXPR_BINOP_AND, l, r); }
ExprVal *Bit(const ExprVal *x, int32_t k) { return AsmBit(x, k); }

// Stores a new term, simplified, in place of the old one.
void SetFlag(AsmFlags *flags, int32_t index, ExprVal *value, SymbolEnv *env) {
  // Takes value over: the simplified term is a separate one, so both the raw term and the slot's
  // old term are freed. A null value leaves the slot undefined.
  ExprVal *simple = value != nullptr ? ExprValSimplify(value, env) : nullptr;
  ExprValFree(value);
  ExprValFree(flags->flag[index]);
  flags->flag[index] = simple;
}

void SetUndefined(AsmFlags *flags, int32_t index) {
  ExprValFree(flags->flag[index]);
  flags->flag[index] = nullptr;
}

// ZF, SF and PF of a result.
void CommonFlags(const ExprVal *result, AsmFlags *flags, SymbolEnv *env) {
  // x | -x has bit 31 set exactly when the low 32 bits of x are not all zero, so the unreduced
  // result can be used. Result 1 gives 1 | -1 = -1, bit 31 is 1, ZF is 0; result 2^32 gives -2^32,
  // bit 31 is 0, ZF is 1.
  ExprVal *either = Or(Copy(result), ExprValNewUnop(EXPR_UNOP_NEG, Copy(result)));
  SetFlag(flags, ASM_FLAG_ZF, Xor(Bit(either, 31), Const(1)), env);
  ExprValFree(either);
  SetFlag(flags, ASM_FLAG_SF, Bit(result, 31), env);
  // Starting from 1, PF ends as 1 for an even number of set bits in the low byte: result 3 gives
  // 1^1^1 = 1, result 1 gives 1^1 = 0.
  ExprVal *parity = Const(1);
  for (int32_t k = 0; k < 8; k++) parity = Xor(parity, Bit(result, k));
  SetFlag(flags, ASM_FLAG_PF, parity, env);
}

// addl, subl, incl, decl, negl, cmpl: result = L op R.
ExprVal *AddSub(int32_t kind, const ExprVal *left, const ExprVal *right, AsmFlags *flags,
                SymbolEnv *env) {
  bool add = kind == ASM32_ADD || kind == ASM32_INC;
  int32_t op = add ? EXPR_BINOP_ADD : EXPR_BINOP_SUB;
  ExprVal *result = Bin(op, Copy(left), Copy(right));
  // INC and DEC keep the old CF term, as on x86, so a carry from an earlier instruction can still
  // be tested after them.
  if (kind != ASM32_INC && kind != ASM32_DEC) {
    // Both operands are cut to 32 bits first, so that bit 32 holds just the carry or borrow:
    // 0xFFFFFFFF + 1 = 2^32 sets it, and 0 - 1 = -1 sets it too, as a negative integer has ones in
    // its high bits.
    ExprVal *low = Bin(op, And(Copy(left), Const(0xFFFFFFFFu)), And(Copy(right), Const(0xFFFFFFFFu)));
    SetFlag(flags, ASM_FLAG_CF, Bit(low, 32), env);
    ExprValFree(low);
  }
  // Addition overflows when the operands' signs agree and the result's sign differs from them;
  // subtraction when the operands' signs differ and the result's differs from the left one. The
  // extra 1 turns "differ" into "agree": for 0x7FFFFFFF + 1, signs is 0^0^1 = 1 and the sign
  // changes, so OF is 1.
  ExprVal *signs = Xor(Bit(left, 31), Bit(right, 31));
  if (add) signs = Xor(signs, Const(1));
  SetFlag(flags, ASM_FLAG_OF, And(signs, Xor(Bit(left, 31), Bit(result, 31))), env);
  // Bit 4 of the result is the xor of the operands' bits 4 and the carry into it, so xoring those
  // bits away leaves the carry: 15 + 1 = 16 gives 1^0^0 = 1.
  SetFlag(flags, ASM_FLAG_AF, Xor(Bit(result, 4), Xor(Bit(left, 4), Bit(right, 4))), env);
  return result;
}

ExprVal *Logic(int32_t op, const ExprVal *d, const ExprVal *s, AsmFlags *flags, SymbolEnv *env) {
  if (!(op == ASM32_AND || op == ASM32_OR || op == ASM32_XOR || op == ASM32_TEST)) {
    FatalInternalError(
        "Assertion failed: op == ASM32_AND || op == ASM32_OR || op == ASM32_XOR || op == ASM32_TEST");
  }
  // ASM32_TEST shares the AND term; its result is still returned, because AsmAluExec derives ZF,
  // SF and PF from it.
  int32_t code = op == ASM32_OR ? EXPR_BINOP_OR : op == ASM32_XOR ? EXPR_BINOP_XOR : EXPR_BINOP_AND;
  ExprVal *result = Bin(code, Copy(d), Copy(s));
  SetFlag(flags, ASM_FLAG_CF, Const(0), env);
  SetFlag(flags, ASM_FLAG_OF, Const(0), env);
  SetUndefined(flags, ASM_FLAG_AF);
  return result;
}

int32_t ShiftCount(const ExprVal *s, SymbolEnv *env) {
  BigConst *value = ConstantFold(s, env);
  uint64_t n = 0;
  // n is read only after it is known to fit, and the folded constant is freed before the error is
  // raised. A count that stays symbolic is rejected like one above 31.
  bool fits = value != nullptr && BigConstToUint64IfFits(value, &n);
  BigConstFree(value);
  if (!fits || n > 31) FatalInternalError("AsmAluExec: a shift count must be a constant 0-31");
  return static_cast<int32_t>(n);
}

// Returns null for a shift by 0 (the caller keeps D and every flag).
ExprVal *Shift(int32_t kind, const ExprVal *d, int32_t n, AsmFlags *flags, SymbolEnv *env) {
  // The shift starts from the unsigned 32-bit view, so that SHR brings in zeros whatever the term
  // holds above bit 31.
  ExprVal *v = And(Copy(d), Const(0xFFFFFFFFu));
  if (kind == ASM32_SAR) {
    // Turns the unsigned view into the signed value, so that the right shift copies the sign:
    // 0xFFFFFFFE becomes 0x7FFFFFFE - 0x80000000 = -2, and shifting by 1 gives -1. A value with
    // bit 31 clear comes out unchanged.
    v = Bin(EXPR_BINOP_SUB, Xor(v, Const(0x80000000u)), Const(0x80000000u));
  }
  int32_t op = kind == ASM32_SHL ? EXPR_BINOP_SHL : EXPR_BINOP_SHR;
  ExprVal *result = Bin(op, v, Const(static_cast<uint64_t>(n)));
  // CF is the last bit shifted out: SHL by 4 takes bit 28 of d, SHR by 1 takes bit 0. The count
  // must be at least 1 here, which AsmAluExec ensures by returning early for 0.
  SetFlag(flags, ASM_FLAG_CF, kind == ASM32_SHL ? Bit(d, 32 - n) : Bit(d, n - 1), env);
  if (n == 1) {
    ExprVal *of = nullptr;
    if (kind == ASM32_SHL) {
      // Reads the CF slot, so CF must have been stored before this. With d = 0x40000000 the
      // result's bit 31 is 1 and CF is 0, so OF is 1.
      of = Xor(Bit(result, 31), Copy(flags->flag[ASM_FLAG_CF]));
    } else if (kind == ASM32_SHR) {
      of = Bit(d, 31);
    } else {
      of = Const(0);
    }
    SetFlag(flags, ASM_FLAG_OF, of, env);
  } else {
    SetUndefined(flags, ASM_FLAG_OF);
  }
  SetUndefined(flags, ASM_FLAG_AF);
  return result;
}

ExprVal *Need(const AsmFlags *flags, int32_t index) { return Copy(flags->flag[index]); }

}  // namespace

// The slots must already hold owned terms or null; a new AsmFlags has to be zeroed before its
// first use here.
void AsmFlagsClear(AsmFlags *flags) {
  for (int32_t i = 0; i < kAsmFlagCount; i++) {
    ExprValFree(flags->flag[i]);
    flags->flag[i] = nullptr;
  }
}

void AsmFlagsCopy(AsmFlags *to, const AsmFlags *from) {
  // to and from must be different objects, since clearing the target first would also wipe the
  // source.
  AsmFlagsClear(to);
  for (int32_t i = 0; i < kAsmFlagCount; i++) to->flag[i] = Copy(from->flag[i]);
}

const char *AsmFlagName(int32_t index) {
  static const char *const kNames[kAsmFlagCount] = {"CF", "OF", "ZF", "SF", "PF", "AF"};
  if (index < 0 || index >= kAsmFlagCount) FatalInternalError("AsmFlagName: unknown flag %d", index);
  return kNames[index];
}

ExprVal *AsmBit(const ExprVal *x, int32_t k) {
  return And(Bin(EXPR_BINOP_SHR, Copy(x), Const(static_cast<uint64_t>(k))), Const(1));
}

ExprVal *AsmAluExec(int32_t kind, const ExprVal *d, const ExprVal *s, AsmFlags *flags,
                    SymbolEnv *env) {
  // A source is demanded even for ASM32_NOT and ASM32_NEG, which do not read it, so the caller
  // must pass some term for them as well.
  if (s == nullptr || (d == nullptr && kind != ASM32_MOV)) {
    FatalInternalError("AsmAluExec: missing operand value for %s", AsmMnemonicName(kind));
  }
  ExprVal *result = nullptr;
  switch (static_cast<AsmInstrKind>(kind)) {
    case ASM32_MOV:
      // MOV, NOT and a shift by 0 return straight from the switch, which skips CommonFlags and so
      // leaves the flags as they were.
      return Copy(s);
    case ASM32_NOT:
      return ExprValNewUnop(EXPR_UNOP_BNOT, Copy(d));
    case ASM32_ADD:
    case ASM32_INC:
    case ASM32_SUB:
    case ASM32_DEC:
    case ASM32_CMP:
      result = AddSub(kind, d, s, flags, env);
      break;
    case ASM32_NEG: {
      ExprVal *zero = Const(0);
      // Negation is the subtraction 0 - d, which gives CF = 1 for each d whose low 32 bits are not
      // zero.
      result = AddSub(kind, zero, d, flags, env);
      ExprValFree(zero);
      break;
    }
    case ASM32_AND:
    case ASM32_OR:
    case ASM32_XOR:
    case ASM32_TEST:
      result = Logic(kind, d, s, flags, env);
      break;
    case ASM32_SHL:
    case ASM32_SHR:
    case ASM32_SAR: {
      int32_t n = ShiftCount(s, env);
      if (n == 0) return Copy(d);
      result = Shift(kind, d, n, flags, env);
      break;
    }
    case ASM_JMP:
    case ASM_JE:
    case ASM_JNE:
    case ASM_JL:
    case ASM_JLE:
    case ASM_JG:
    case ASM_JGE:
    case ASM_JB:
    case ASM_JBE:
    case ASM_JA:
    case ASM_JAE:
    case ASM64_MOVQ:
    case ASM64_LEAQ:
    case ASM_LABEL:
    case ASM_ANNOTATION:
      FatalInternalError("AsmAluExec: %s has no arithmetic", AsmMnemonicName(kind));
  }
  if (result == nullptr) FatalInternalError("AsmAluExec: unknown instruction kind %d", kind);
  CommonFlags(result, flags, env);
  return result;
}

ExprVal *AsmJccCondition(int32_t kind, const AsmFlags *flags) {
  bool zf = kind == ASM_JE || kind == ASM_JNE || kind == ASM_JLE || kind == ASM_JG ||
            kind == ASM_JBE || kind == ASM_JA;
  bool cf = kind == ASM_JB || kind == ASM_JBE || kind == ASM_JA || kind == ASM_JAE;
  bool sof = kind == ASM_JL || kind == ASM_JLE || kind == ASM_JG || kind == ASM_JGE;
  // The flags are checked before any term is built, so the null return has nothing to free and
  // Need can rely on filled slots.
  if ((zf && flags->flag[ASM_FLAG_ZF] == nullptr) || (cf && flags->flag[ASM_FLAG_CF] == nullptr) ||
      (sof && (flags->flag[ASM_FLAG_SF] == nullptr || flags->flag[ASM_FLAG_OF] == nullptr))) {
    return nullptr;
  }
  // SF xor OF is the signed "less than" after a comparison, right even on overflow: for -1 against
  // 1 the difference -2 gives SF 1 and OF 0, so the term is 1.
  auto less = [&] { return Xor(Need(flags, ASM_FLAG_SF), Need(flags, ASM_FLAG_OF)); };
  switch (kind) {
    case ASM_JE:
      return Need(flags, ASM_FLAG_ZF);
    case ASM_JNE:
      return Xor(Need(flags, ASM_FLAG_ZF), Const(1));
    case ASM_JL:
      return less();
    case ASM_JGE:
      return Xor(less(), Const(1));
    case ASM_JLE:
      return Or(less(), Need(flags, ASM_FLAG_ZF));
    case ASM_JG:
      return Xor(Or(less(), Need(flags, ASM_FLAG_ZF)), Const(1));
    case ASM_JB:
      return Need(flags, ASM_FLAG_CF);
    case ASM_JAE:
      return Xor(Need(flags, ASM_FLAG_CF), Const(1));
    case ASM_JBE:
      return Or(Need(flags, ASM_FLAG_CF), Need(flags, ASM_FLAG_ZF));
    case ASM_JA:
      return Xor(Or(Need(flags, ASM_FLAG_CF), Need(flags, ASM_FLAG_ZF)), Const(1));
    default:
      return nullptr;
  }
}

ExprVal *AsmAddress(const ExprVal *base, const ExprVal *index, const AsmInstrOperand *operand,
                    SymbolEnv *env) {
  // The wrap would make the term structurally different from the same address held by a cell or a
  // binding, so a bare base is passed on as it is.
  if (index == nullptr && operand->displacement == 0) return Copy(base);
  ExprVal *sum = Copy(base);
  if (index != nullptr) {
    // A scale of zero or less counts as 1.
    uint64_t scale = operand->scale > 0 ? static_cast<uint64_t>(operand->scale) : 1;
    sum = Bin(EXPR_BINOP_ADD, sum, Bin(EXPR_BINOP_MUL, Copy(index), Const(scale)));
  }
  int64_t disp = operand->displacement;
  if (disp > 0) {
    sum = Bin(EXPR_BINOP_ADD, sum, Const(static_cast<uint64_t>(disp)));
  } else if (disp < 0) {
    // Unsigned negation gives the magnitude without signed overflow: -8 becomes 8, and the
    // smallest int64_t becomes 2^63.
    sum = Bin(EXPR_BINOP_SUB, sum, Const(0 - static_cast<uint64_t>(disp)));
  }
  LogicVar *wrap = EnvFindBuiltinExtern("unsigned_last_nbits", env);
  if (wrap == nullptr) FatalInternalError("AsmAddress: the built-in unsigned_last_nbits is missing");
  ExprValList *args = ExprValListNew();
  args = ExprValListAppend(sum, args);
  args = ExprValListAppend(Const(64), args);
  return ExprValNewApp(wrap->id, PolyTypeListNew(), args);
}
