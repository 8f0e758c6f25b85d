// The asm unit in the pipeline (PS_ASM_CALL, its rendering and its release
// with the environment), deep copies of parsed programs, memory-operand
// addresses and the flag model's edge cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmAlu.h"
#include "SymExec/SymExec/InlineAsmProgram.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "frontend/partial_stmt.h"
#include "semantics/bigconst.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "semantics/prelude.h"

namespace {

// Runs small C sources with annotated inline asm through the semantic checker and tests the asm
// layer below it directly. The pipeline fixture writes a source to a temporary file, checks it
// into a caller-owned environment while a hook collects the rendering of asm calls, and then looks
// the asm unit up by id for parsing, copying or inspection. The model fixture needs no source: it
// feeds constant terms to the ALU, jump-condition and address functions and compares the folded
// results as text. The death tests at the end reuse the pipeline fixture to get a real unit for
// the operand parser.
const char kSource[] =
    "int g;\n"
    "int f(int a, int *q) {\n"
    "  int r = 0;\n"
    "  /*@ Operands out : register<int>(r, \"w\") in : register<int>(a, \"r\")\n"
    "      op%2 : register<int *>(q, \"r\") */\n"
    "  asm(\"movl %1, %0\\n\\t\" /*@ Assert out == in */ \"addl %[out], %[out]\\n1:\\tdecl %0\\n\\tjne 1b\"\n"
    "      : [out] \"=&r\"(r) : [in] \"0\"(a), \"r\"(q) : \"cc\");\n"
    "  return r;\n"
    "}\n";

// Shared between the hook, which is a plain function with no fixture to write to, and the test
// bodies. SetUp empties it, so a count of 1 refers to the current test alone.
std::vector<std::string> rendered;

void KeepAsmCalls(const PartialStmt *stmt, SymbolEnv *) {
  if (stmt->kind != PS_ASM_CALL) return;
  char *text = PartialStmtToString(stmt);
  rendered.push_back(text);
  free(text);
}

class InlineAsmPipelineTest : public testing::Test {
 protected:
  void SetUp() override {
    ParasArch = 64;
    ParasEndian = "little";
    ParasSyntaxOnly = 1;
    rendered.clear();
    // mkstemps replaces the six X characters in place, so the array must be writable; the suffix
    // length 2 keeps ".c" at the end of the name.
    char name[] = "/tmp/orvo-asm-XXXXXX.c";
    int fd = mkstemps(name, 2);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override { remove(path_.c_str()); }

  // Runs the body checks over the source; the units stay in env.
  void Check(const std::string &source, SymbolEnv *env) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the checker opens it by path.
    std::ofstream(path_) << source;
    SemanticSetBodyHooks(BodyDriverHooks{KeepAsmCalls, nullptr});
    SemanticCheckFile(path_.c_str(), env);
  }

  // Tries each id handed out so far, from 1 up to but excluding next_id. With several units the
  // highest id wins, and with none the result is null.
  static AsmUnit *OnlyUnit(SymbolEnv *env) {
    AsmUnit *found = nullptr;
    for (uint32_t id = 1; id < env->tables.next_id; id++) {
      int hit = 0;
      void *unit = HashMapFind(env->tables.asm_units, IntToHashKey(static_cast<int32_t>(id)), &hit);
      if (hit) found = static_cast<AsmUnit *>(unit);
    }
    return found;
  }

  std::string path_;
};

// The asm piece becomes a PS_ASM_CALL holding the registered unit; the
// rendering shows the unit's numbers, and EnvFree releases the unit with both
// statement copies (LeakSanitizer watches).
TEST_F(InlineAsmPipelineTest, AsmPieceBecomesACallOfItsUnit) {
  SymbolEnv env{};
  Check(kSource, &env);
  AsmUnit *unit = OnlyUnit(&env);
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(rendered.size(), 1u);
  EXPECT_EQ(rendered[0], "(ps type 33): asm_call(unit=" + std::to_string(unit->id) +
                             ", operands=3, groups=2, evidence=pending)\n");
  // The output "=&r"(r) and the input "0"(a) share group 0, so it is both written and read. That
  // is also why three operands make only two groups; q has the other one.
  EXPECT_EQ(unit->groups[0].direction, ASM_DIR_READ_WRITE);
  EXPECT_EQ(unit->operands[1].matching, 1);
  ASSERT_NE(unit->operands[0].assertion_var, nullptr);
  EXPECT_STREQ(unit->operands[0].assertion_var->name, "out");
  EnvFree(&env);
}

// Flattens a program to text so that two programs can be compared after one of them is gone. Types
// and annotations are reduced to present or absent, and operand values are folded to hex, so no
// pointer value enters the text.
std::string Describe(const AsmProgram *program, SymbolEnv *env) {
  std::string out = "cyclic " + std::to_string(program->cyclic) + "\n";
  for (const AsmInstr *i = program->head; i != nullptr; i = i->next) {
    out += std::to_string(i->index) + " " + AsmMnemonicName(i->kind) + " t" +
           std::to_string(i->target) + " o" + std::to_string(i->topo_order) + " l" +
           std::to_string(i->live) + " " + (i->text != nullptr ? i->text : "-") + " " +
           (i->annotation != nullptr ? "annotated" : "-");
    for (const AsmInstrOperand *op : {&i->source, &i->destination}) {
      BigConst *value = ConstantFold(op->value, env);
      char *hex = BigConstToHexString(value);
      out += std::string(" [") + std::to_string(op->member) + " " + hex + " " +
             (op->type != nullptr ? "typed" : "-") + "]";
      free(hex);
      BigConstFree(value);
    }
    out += "\n";
  }
  return out;
}

// A copy shares nothing: it reads the same after the original is freed.
TEST_F(InlineAsmPipelineTest, ProgramCopyIsDeep) {
  SymbolEnv env{};
  Check(kSource, &env);
  AsmUnit *unit = OnlyUnit(&env);
  ASSERT_NE(unit, nullptr);
  AsmProgram *program = AsmTemplateParse(unit, &env);
  std::string before = Describe(program, &env);
  // The template jumps back with "jne 1b" to the label in front of decl, which makes the program
  // cyclic.
  EXPECT_NE(before.find("cyclic 1\n"), std::string::npos) << before;
  EXPECT_NE(before.find("annotated"), std::string::npos) << before;
  AsmProgram *copy = AsmProgramCopy(program);
  // Freed before the copy is read, so a node still shared between the two would be a use after
  // free here. The second round does the same to a copy of a copy.
  AsmProgramFree(program);
  EXPECT_EQ(Describe(copy, &env), before);
  AsmProgram *again = AsmProgramCopy(copy);
  AsmProgramFree(copy);
  EXPECT_EQ(Describe(again, &env), before);
  AsmProgramFree(again);
  EXPECT_EQ(AsmProgramCopy(nullptr), nullptr);
  EnvFree(&env);
}

class AsmModelTest : public testing::Test {
 protected:
  void SetUp() override { EnvInitBuiltin(&env_); }
  void TearDown() override { EnvFree(&env_); }

  // The exact value of a term as text ("u" for none).
  std::string Value(const ExprVal *term) {
    // A null term stands for an undefined flag and has to be told apart before folding.
    if (term == nullptr) return "u";
    BigConst *value = ConstantFold(term, &env_);
    char *hex = BigConstToHexString(value);
    std::string text = hex;
    free(hex);
    BigConstFree(value);
    return text;
  }

  std::string Flags(const AsmFlags &flags) {
    std::string out;
    for (int32_t f = 0; f < kAsmFlagCount; f++) {
      out += std::string(out.empty() ? "" : " ") + AsmFlagName(f) + "=" + Value(flags.flag[f]);
    }
    return out;
  }

  // The text is taken before the terms are released. The flags stay with the caller, who can chain
  // calls on them and must clear them afterwards.
  std::string Exec(int32_t kind, int64_t d, int64_t s, AsmFlags *flags) {
    ExprVal *dv = Signed(d), *sv = Signed(s);
    ExprVal *result = AsmAluExec(kind, dv, sv, flags, &env_);
    std::string text = Value(result);
    ExprValFree(result);
    ExprValFree(dv);
    ExprValFree(sv);
    return text;
  }

  static ExprVal *Signed(int64_t v) {
    if (v >= 0) return ExprValNewConst(static_cast<uint64_t>(v));
    // Negates in unsigned arithmetic, so even the smallest int64_t is valid: its magnitude becomes
    // 2^63 without signed overflow.
    return ExprValNewUnop(EXPR_UNOP_NEG, ExprValNewConst(0 - static_cast<uint64_t>(v)));
  }

  SymbolEnv env_{};
};

TEST_F(AsmModelTest, EdgeCasesOfTheFlagModel) {
  AsmFlags flags{};
  // The returned term is the exact sum, not cut to 32 bits, while the flags describe the 32-bit
  // result. The low 32 bits are 0, hence ZF=1, and as signed numbers -1 + 1 does not overflow,
  // hence OF=0.
  EXPECT_EQ(Exec(ASM32_ADD, 0xFFFFFFFF, 1, &flags), "0x0100000000");
  EXPECT_EQ(Flags(flags), "CF=0x01 OF=0x00 ZF=0x01 SF=0x00 PF=0x01 AF=0x01");
  AsmFlagsClear(&flags);
  EXPECT_EQ(Exec(ASM32_SUB, 0, 1, &flags), "-0x01");
  EXPECT_EQ(Flags(flags), "CF=0x01 OF=0x00 ZF=0x00 SF=0x01 PF=0x01 AF=0x01");
  AsmFlagsClear(&flags);
  // incl keeps an undefined CF undefined; cmpl then defines it.
  Exec(ASM32_INC, 5, 1, &flags);
  EXPECT_EQ(Value(flags.flag[ASM_FLAG_CF]), "u");
  Exec(ASM32_CMP, 5, 6, &flags);
  EXPECT_EQ(Value(flags.flag[ASM_FLAG_CF]), "0x01");
  AsmFlagsClear(&flags);
  // The bit shifted out is 1, so CF=1; the new sign bit is 0 and differs from CF, so OF=1.
  EXPECT_EQ(Exec(ASM32_SHL, 0x80000000, 1, &flags), "0x0100000000");
  EXPECT_EQ(Flags(flags), "CF=0x01 OF=0x01 ZF=0x01 SF=0x00 PF=0x01 AF=u");
  AsmFlagsClear(&flags);
  // sarl by 4 of 0xFFFFFFF0: all ones in the low 32 bits.
  EXPECT_EQ(Exec(ASM32_SAR, 0xFFFFFFF0, 4, &flags), "-0x01");
  // OF is defined for shifts by 1 only, and the count here is 4.
  EXPECT_EQ(Value(flags.flag[ASM_FLAG_OF]), "u");
  AsmFlagsClear(&flags);
  // A shift by 0 changes nothing, flags included.
  flags.flag[ASM_FLAG_CF] = ExprValNewConst(1);
  EXPECT_EQ(Exec(ASM32_SHR, 7, 0, &flags), "0x07");
  EXPECT_EQ(Flags(flags), "CF=0x01 OF=u ZF=u SF=u PF=u AF=u");
  AsmFlagsClear(&flags);
}

TEST_F(AsmModelTest, JumpConditionsAfterLogicAndUndefinedFlags) {
  AsmFlags flags{};
  Exec(ASM32_AND, -4, 0x80000000, &flags);  // SF 1, OF 0, CF 0
  ExprVal *jl = AsmJccCondition(ASM_JL, &flags);
  EXPECT_EQ(Value(jl), "0x01");
  ExprValFree(jl);
  ExprVal *jb = AsmJccCondition(ASM_JB, &flags);
  EXPECT_EQ(Value(jb), "0x00");
  ExprValFree(jb);
  // An unconditional jump has no condition, so null comes back here too, the same answer as for an
  // undefined flag below.
  EXPECT_EQ(AsmJccCondition(ASM_JMP, &flags), nullptr);
  ExprValFree(flags.flag[ASM_FLAG_ZF]);
  // Reset after the manual free, so that ZF reads as undefined and the final clear does not
  // release it twice.
  flags.flag[ASM_FLAG_ZF] = nullptr;
  // SF != OF alone would already make this condition true, yet one undefined flag leaves the whole
  // condition undefined. JGE below does not read ZF and stays defined.
  EXPECT_EQ(AsmJccCondition(ASM_JLE, &flags), nullptr);
  EXPECT_EQ(AsmJccCondition(ASM_JE, &flags), nullptr);
  ExprVal *jge = AsmJccCondition(ASM_JGE, &flags);
  EXPECT_EQ(Value(jge), "0x00");
  ExprValFree(jge);
  AsmFlagsClear(&flags);
}

// Addresses wrap at 2^64 whichever way the sum leaves the range.
TEST_F(AsmModelTest, AddressesWrapAt64Bits) {
  struct Row {
    const char *name;
    uint64_t base;
    int64_t index;  // -1: none
    int32_t scale;
    int64_t displacement;
    const char *want;
  };
  // In CarryOut, 2^64 - 16 + 32 wraps to 16, and in IndexScaled, 2^64 - 8 + 3*4 - 4 wraps to 0.
  const Row rows[] = {
      {"BaseOnly", 0x1234, -1, 0, 0, "0x1234"},
      {"CarryOut", 0xFFFFFFFFFFFFFFF0ull, -1, 0, 0x20, "0x10"},
      {"BorrowBelowZero", 0, -1, 0, -8, "0xFFFFFFFFFFFFFFF8"},
      {"IndexScaled", 0xFFFFFFFFFFFFFFF8ull, 3, 4, -4, "0x00"},
      {"IndexOnly", 0x100, 2, 8, 0, "0x0110"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AsmInstrOperand op{};
    op.scale = r.scale;
    op.displacement = r.displacement;
    ExprVal *base = ExprValNewConst(r.base);
    ExprVal *index = r.index >= 0 ? ExprValNewConst(static_cast<uint64_t>(r.index)) : nullptr;
    ExprVal *address = AsmAddress(base, index, &op, &env_);
    EXPECT_EQ(Value(address), r.want);
    ExprValFree(address);
    // The address is released separately from base and index, which remain the caller's.
    ExprValFree(base);
    ExprValFree(index);
  }
}

}  // namespace

namespace {

// Guards of the operand parser that the analysis's own checks shadow when
// a whole template goes through both: reached by calling the parser on
// operand texts directly.
class AsmOperandParseDeathTest : public InlineAsmPipelineTest {};

// Operand 0 is a register output, operand 1 the memory operand g and operand 2 a register input;
// the rows below rely on this numbering, as "%k1" must hit the memory operand.
const char kOperandSource[] =
    "int g;\n"
    "int f(int a) {\n"
    "  int r = 0;\n"
    "  /*@ Operands op%0 : register<int>(r, \"w\") op%1 : memory<int>(g, \"r\")\n"
    "      op%2 : register<int>(a, \"r\") */\n"
    "  asm(\"movl g(%%rip), %0\" : \"=&r\"(r) : \"m\"(g), \"r\"(a) : \"memory\");\n"
    "  return r;\n"
    "}\n";

TEST_F(AsmOperandParseDeathTest, ShadowedRefusals) {
  struct Row {
    const char *name;
    const char *text;
    bool lose_symbol;  // the reference names no object
    const char *message;
  };
  const Row rows[] = {
      {"UnknownName", "%[nosuch]", false, "an unknown operand"},
      {"WidthOnMemory", "%k1", false, "%k on a non-register"},
      {"SymbolWithoutObject", "g(%%rip)", true, "a symbol without a C object address"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // The block runs in a child process, so its settings and unfreed environment do not reach the
    // other rows. A refusal must end it with status 1; if the parser returns, exit(0) makes the
    // row fail. The operand text starts 5 characters in, just after "movl ".
    EXPECT_EXIT(
        {
          PlainOutput = 1;
          SymbolEnv env{};
          Check(kOperandSource, &env);
          AsmUnit *unit = OnlyUnit(&env);
          if (r.lose_symbol) unit->symbols->object_id = unit->id;
          AsmInstrOperand op{};
          std::string statement = std::string("movl ") + r.text;
          // Elsewhere in the template than the reference, unless it is the row's point.
          uint32_t offset = r.lose_symbol ? 0 : 100;
          AsmOperandParse(&op, statement.c_str() + 5, unit, 0, &env, statement.c_str(), offset);
          exit(0);
        },
        testing::ExitedWithCode(1),
        std::string("does not support ") + r.message + " \\(inline asm execution profile\\)");
  }
}

}  // namespace
