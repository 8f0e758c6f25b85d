// The arithmetic of the inline-asm model: result values and condition flags
// of the 32-bit instructions as logic terms, jump conditions, and the address
// arithmetic of memory operands.
//
// Values are mathematical integers. The machine reduces a result to the
// destination's 32-bit view afterwards, so the formulas look only at the bits
// they need (bit 31 for the sign, bits 0-7 for parity, bit 32 for the carry).
// A flag slot holds an owned term or null for "undefined"; a slot that gets a
// new term has its old one freed, and every new flag term is simplified with
// the environment before it is stored. Nothing here changes the value terms
// it is given.
#pragma once

#include <cstdint>

struct AsmInstrOperand;
struct ExprVal;
struct SymbolEnv;

// Flag positions, also the bits of a flag set: CF 0, OF 1, ZF 2, SF 3, PF 4,
// AF 5.
enum AsmFlagIndex : int32_t {
  ASM_FLAG_CF = 0,
  ASM_FLAG_OF = 1,
  ASM_FLAG_ZF = 2,
  ASM_FLAG_SF = 3,
  ASM_FLAG_PF = 4,
  ASM_FLAG_AF = 5,
};
constexpr int32_t kAsmFlagCount = 6;
constexpr uint32_t kAsmAllFlags = 0x3F;

struct AsmFlags {
  ExprVal *flag[kAsmFlagCount];  // owned; null is undefined
};

void AsmFlagsClear(AsmFlags *flags);  // frees every slot and leaves it undefined
void AsmFlagsCopy(AsmFlags *to, const AsmFlags *from);  // to is cleared first
// "CF", "OF", ... for a flag index.
const char *AsmFlagName(int32_t index);

// The result of instruction kind `kind` (InlineAsmProgram.h) on destination d
// and source s; updates flags in place. d may be null for movl. For a shift,
// s must fold to the count 0-31. A kind without arithmetic (jumps, labels,
// movq, leaq, annotations) is an internal error.
ExprVal *AsmAluExec(int32_t kind, const ExprVal *d, const ExprVal *s, AsmFlags *flags,
                    SymbolEnv *env);
// 1 when the jump of kind `kind` is taken, 0 otherwise, as a new term; null
// when a flag it reads is undefined or the kind is no conditional jump.
ExprVal *AsmJccCondition(int32_t kind, const AsmFlags *flags);
// (x >> k) & 1, new.
ExprVal *AsmBit(const ExprVal *x, int32_t k);
// The address of a memory operand: base + index * scale + displacement,
// wrapped as unsigned_last_nbits(sum, 64); the base itself (a copy) when
// there is neither index nor displacement. index may be null.
ExprVal *AsmAddress(const ExprVal *base, const ExprVal *index, const AsmInstrOperand *operand,
                    SymbolEnv *env);
