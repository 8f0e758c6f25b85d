// The ALU model against the processor: every result (mod 2^32) and every
// flag the model defines must equal what the machine computes, from initial
// flags all clear and all set. Runs only on x86-64.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "SymExec/SymExec/InlineAsmAlu.h"
#include "SymExec/SymExec/InlineAsmProgram.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "semantics/bigconst.h"
#include "semantics/env.h"
#include "semantics/prelude.h"

namespace {

#if defined(__x86_64__)

// Bit masks of the flags in the x86 flags register as pushfq stores it: carry is bit 0, parity 2,
// adjust 4, zero 6, sign 7 and overflow 11.
constexpr uint64_t kCF = 1, kPF = 4, kAF = 0x10, kZF = 0x40, kSF = 0x80, kOF = 0x800;
// Indexed by the same number as AsmFlags::flag, so reordering either side alone would compare
// unrelated flags.
constexpr uint64_t kFlagBit[6] = {kCF, kOF, kZF, kSF, kPF, kAF};  // model order
// Starting from all clear and from all set exposes flags an instruction must leave alone: incl
// keeps CF, so a model that cleared it would pass from 0 and fail from here.
constexpr uint64_t kAllSet = kCF | kPF | kAF | kZF | kSF | kOF;

// The red zone below the stack pointer may hold the caller's locals, so the
// flag pushes happen below it.
#define ORVO_RUN(body, ...)                                                                   \
  asm volatile("addq $-128, %%rsp\n\tpushq %[fin]\n\tpopfq\n\t" body                          \
               "\n\tpushfq\n\tpopq %[fout]\n\tsubq $-128, %%rsp"                             \
               : [r] "+r"(r), [fout] "=&r"(fout)                                              \
               : [fin] "r"(fin), ##__VA_ARGS__                                                \
               : "cc")

// The flags field is the whole pushed register word; Check picks out single bits with kFlagBit.
struct Hw {
  uint32_t result;
  uint64_t flags;
};

// Loads fin into the flags, runs one 32-bit instruction on d, and reads the flags back before
// anything else can change them. For the one-operand kinds s is ignored.
Hw RunOnProcessor(int32_t kind, uint32_t d, uint32_t s, uint64_t fin) {
  uint32_t r = d;
  uint64_t fout = 0;
  // A variable shift count must be in cl. The processor uses its low five bits, so 33 shifts by 1
  // and 255 by 31.
  uint8_t n = static_cast<uint8_t>(s);
  switch (kind) {
    // movl touches no flags, so the flags read back are the ones loaded, which checks that the
    // model leaves them alone too.
    case ASM32_MOV: ORVO_RUN("movl %[s], %k[r]", [s] "r"(s)); break;
    case ASM32_ADD: ORVO_RUN("addl %[s], %k[r]", [s] "r"(s)); break;
    case ASM32_SUB: ORVO_RUN("subl %[s], %k[r]", [s] "r"(s)); break;
    case ASM32_CMP: ORVO_RUN("cmpl %[s], %k[r]", [s] "r"(s)); break;
    case ASM32_AND: ORVO_RUN("andl %[s], %k[r]", [s] "r"(s)); break;
    case ASM32_OR: ORVO_RUN("orl %[s], %k[r]", [s] "r"(s)); break;
    case ASM32_XOR: ORVO_RUN("xorl %[s], %k[r]", [s] "r"(s)); break;
    case ASM32_TEST: ORVO_RUN("testl %[s], %k[r]", [s] "r"(s)); break;
    case ASM32_INC: ORVO_RUN("incl %k[r]"); break;
    case ASM32_DEC: ORVO_RUN("decl %k[r]"); break;
    case ASM32_NEG: ORVO_RUN("negl %k[r]"); break;
    case ASM32_NOT: ORVO_RUN("notl %k[r]"); break;
    case ASM32_SHL: ORVO_RUN("shll %%cl, %k[r]", "c"(n)); break;
    case ASM32_SHR: ORVO_RUN("shrl %%cl, %k[r]", "c"(n)); break;
    case ASM32_SAR: ORVO_RUN("sarl %%cl, %k[r]", "c"(n)); break;
    default: ADD_FAILURE() << "kind " << kind; break;
  }
  // cmpl and testl keep the destination.
  if (kind == ASM32_CMP || kind == ASM32_TEST) r = d;
  return {r, fout};
}

// Gives 1 when the processor takes the jump under the flags in fin, else 0.
int32_t JumpTaken(int32_t kind, uint64_t fin) {
  uint32_t r = 0;
  uint64_t fout = 0;
// Numeric labels may be defined repeatedly, which the ten expansions below need; named labels
// would clash. movl and jmp do not alter flags, and the jump itself reads them straight after
// popfq.
#define ORVO_JCC(j) ORVO_RUN(j " 1f\n\tmovl $0, %k[r]\n\tjmp 2f\n1:\tmovl $1, %k[r]\n2:")
  switch (kind) {
    case ASM_JE: ORVO_JCC("je"); break;
    case ASM_JNE: ORVO_JCC("jne"); break;
    case ASM_JL: ORVO_JCC("jl"); break;
    case ASM_JLE: ORVO_JCC("jle"); break;
    case ASM_JG: ORVO_JCC("jg"); break;
    case ASM_JGE: ORVO_JCC("jge"); break;
    case ASM_JB: ORVO_JCC("jb"); break;
    case ASM_JBE: ORVO_JCC("jbe"); break;
    case ASM_JA: ORVO_JCC("ja"); break;
    case ASM_JAE: ORVO_JCC("jae"); break;
    default: ADD_FAILURE() << "kind " << kind; break;
  }
#undef ORVO_JCC
  return static_cast<int32_t>(r);
}

class AluTest : public testing::Test {
 protected:
  void SetUp() override { EnvInitBuiltin(&env_); }
  void TearDown() override { EnvFree(&env_); }

  // The folded value of a term as a two's-complement word, or false.
  bool Fold(const ExprVal *term, uint64_t *out) {
    // Null means the term did not reduce to a constant, which callers report as a failure.
    BigConst *value = ConstantFold(term, &env_);
    if (value == nullptr) return false;
    // Taking the low 64 bits turns a negative value into its two's-complement word: -1 becomes
    // 2^64 - 1, whose low 32 bits are the 0xFFFFFFFF the processor shows.
    value = BigConstUnsignedLastNBits(value, BigConstFromUint64(64));
    bool fits = BigConstToUint64IfFits(value, out);
    BigConstFree(value);
    return fits;
  }

  // Gives the term for a word read as signed or unsigned. Signed 0xFFFFFFFF is the negation of
  // 0x100000000 - 0xFFFFFFFF = 1; words below 0x80000000 are the same term in both views.
  static ExprVal *Word(uint32_t v, bool as_signed) {
    if (as_signed && v >= 0x80000000u) {
      return ExprValNewUnop(EXPR_UNOP_NEG, ExprValNewConst(0x100000000ull - v));
    }
    return ExprValNewConst(v);
  }

  // The cases where x86 leaves a flag undefined: AF after logic operations and nonzero shifts, OF
  // after shifts by more than one. A count of 0 changes no flag, so nothing may be undefined
  // there. The count must already be reduced modulo 32.
  static bool MayBeUndefined(int32_t kind, int32_t flag, uint32_t count) {
    bool logic = kind == ASM32_AND || kind == ASM32_OR || kind == ASM32_XOR || kind == ASM32_TEST;
    bool shift = kind == ASM32_SHL || kind == ASM32_SHR || kind == ASM32_SAR;
    if (flag == ASM_FLAG_AF) return logic || (shift && count != 0);
    if (flag == ASM_FLAG_OF) return shift && count > 1;
    return false;
  }

  // Runs the same operation on the processor and in the model, then compares the result word and
  // each flag. The signed switch changes only how the operands are written as terms, so both forms
  // must agree with one machine result.
  void Check(int32_t kind, uint32_t d, uint32_t s, uint64_t fin, bool as_signed) {
    bool shift = kind == ASM32_SHL || kind == ASM32_SHR || kind == ASM32_SAR;
    // The processor reduces the count itself, but the model is handed the reduced one: 32 becomes
    // 0, 33 becomes 1, 255 becomes 31.
    uint32_t model_s = shift ? s % 32 : s;
    // Bit 1 of the flags register is reserved and reads as one, so it is set in the word that
    // popfq loads.
    Hw hw = RunOnProcessor(kind, d, s, fin | 2);
    AsmFlags flags{};
    for (int32_t f = 0; f < kAsmFlagCount; f++) {
      flags.flag[f] = ExprValNewConst((fin & kFlagBit[f]) != 0 ? 1 : 0);
    }
    ExprVal *dv = Word(d, as_signed);
    ExprVal *sv = shift ? ExprValNewConst(model_s) : Word(s, as_signed);
    // The model rewrites the flag terms in place, so after this call flags holds the outcome and
    // no longer the starting values.
    ExprVal *result = AsmAluExec(kind, dv, sv, &flags, &env_);
    std::string where = std::string(AsmMnemonicName(kind)) + " d=" + std::to_string(d) +
                        " s=" + std::to_string(s) + " fin=" + std::to_string(fin) +
                        (as_signed ? " signed" : " unsigned");
    uint64_t got = 0;
    // cmp and test have no destination; their result term must still fold, but its value is not
    // compared.
    bool stored = kind != ASM32_CMP && kind != ASM32_TEST;
    if (!Fold(result, &got)) {
      ADD_FAILURE() << where << ": result does not fold";
    } else if (stored) {
      // The cast drops what lies above 32 bits, so a model value of 2^32 counts as equal to a
      // machine result of 0.
      EXPECT_EQ(static_cast<uint32_t>(got), hw.result) << where;
    }
    for (int32_t f = 0; f < kAsmFlagCount; f++) {
      uint64_t want = (hw.flags & kFlagBit[f]) != 0 ? 1 : 0;
      // A null term is how the model says undefined, and it is accepted only where the processor
      // gives no promise either.
      if (flags.flag[f] == nullptr) {
        EXPECT_TRUE(MayBeUndefined(kind, f, model_s)) << where << ": " << AsmFlagName(f) << " undefined";
        continue;
      }
      uint64_t value = 0;
      ASSERT_TRUE(Fold(flags.flag[f], &value)) << where << ": " << AsmFlagName(f);
      EXPECT_EQ(value, want) << where << ": " << AsmFlagName(f);
    }
    ExprValFree(result);
    ExprValFree(dv);
    ExprValFree(sv);
    AsmFlagsClear(&flags);
  }

  SymbolEnv env_{};
};

// Values around zero, the sign change, the carry out of the low four bits (0xF + 1 sets AF) and
// the wraparound, plus four pseudo-random words.
std::vector<uint32_t> Words() {
  std::vector<uint32_t> words = {0, 1, 2, 0xF, 0x10, 0x7FFFFFFF, 0x80000000, 0x80000001,
                                 0xFFFFFFFE, 0xFFFFFFFF};
  // The fixed seed gives the same four words on each run, so a failing pair can be repeated.
  std::mt19937 random(20261215);
  for (int i = 0; i < 4; i++) words.push_back(static_cast<uint32_t>(random()));
  return words;
}

TEST_F(AluTest, ArithmeticAndLogicMatchTheProcessor) {
  const int32_t kinds[] = {ASM32_MOV, ASM32_ADD, ASM32_SUB, ASM32_CMP, ASM32_AND, ASM32_OR,
                           ASM32_XOR, ASM32_TEST, ASM32_INC, ASM32_DEC, ASM32_NEG, ASM32_NOT};
  std::vector<uint32_t> words = Words();
  for (int32_t kind : kinds) {
    bool unary = kind == ASM32_INC || kind == ASM32_DEC || kind == ASM32_NEG || kind == ASM32_NOT;
    for (uint32_t d : words) {
      for (uint32_t s : words) {
        // One-operand kinds ignore s, so a single value is enough; it has to be a value that
        // occurs in Words().
        if (unary && s != 1) continue;
        for (uint64_t fin : {uint64_t{0}, kAllSet}) {
          Check(kind, d, s, fin, false);
          Check(kind, d, s, fin, true);
        }
      }
    }
  }
}

TEST_F(AluTest, ShiftsMatchTheProcessor) {
  for (int32_t kind : {ASM32_SHL, ASM32_SHR, ASM32_SAR}) {
    for (uint32_t d : Words()) {
      // Both sides of the five-bit mask: 31 is the largest real shift, 32 acts as 0 and must keep
      // all flags, 33 acts as 1.
      for (uint32_t count : {0u, 1u, 2u, 31u, 32u, 33u, 255u}) {
        for (uint64_t fin : {uint64_t{0}, kAllSet}) {
          Check(kind, d, count, fin, false);
          Check(kind, d, count, fin, true);
        }
      }
    }
  }
}

TEST_F(AluTest, JumpConditionsMatchTheProcessor) {
  // Relies on the jump kinds being consecutive from ASM_JE to ASM_JAE; a foreign kind between them
  // would hit the default of JumpTaken.
  for (int32_t kind = ASM_JE; kind <= ASM_JAE; kind++) {
    // All 16 settings of the four flags these jumps read. For example bits = 10 sets OF and SF,
    // fin = 0x880, and jl is not taken because the two are equal.
    for (uint32_t bits = 0; bits < 16; bits++) {
      uint64_t fin = ((bits & 1) ? kCF : 0) | ((bits & 2) ? kOF : 0) | ((bits & 4) ? kZF : 0) |
                     ((bits & 8) ? kSF : 0);
      AsmFlags flags{};
      for (int32_t f = 0; f < kAsmFlagCount; f++) {
        flags.flag[f] = ExprValNewConst((fin & kFlagBit[f]) != 0 ? 1 : 0);
      }
      ExprVal *taken = AsmJccCondition(kind, &flags);
      // Starts at a value that is neither outcome, so a fold that wrote nothing could not pass for
      // a result.
      uint64_t value = 2;
      ASSERT_NE(taken, nullptr);
      ASSERT_TRUE(Fold(taken, &value));
      EXPECT_EQ(static_cast<int32_t>(value), JumpTaken(kind, fin | 2))
          << AsmMnemonicName(kind) << " flags " << bits;
      ExprValFree(taken);
      AsmFlagsClear(&flags);
    }
  }
}

#endif  // __x86_64__

}  // namespace
