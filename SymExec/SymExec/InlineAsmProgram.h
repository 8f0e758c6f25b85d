// The AT&T template parser of inline assembly: the template text of an
// analysed asm statement (AsmUnit, InlineAsm.h) becomes an AsmProgram, the
// list of instructions, labels and embedded annotations in template order,
// with resolved jump targets, a cyclic flag and, per instruction, the flags
// still needed afterwards.
//
// Only a small 32-bit integer subset of x86-64 AT&T syntax plus pointer moves
// is accepted; anything else stops the run with the fatal symexec error
// "Inline assembly instruction executor does not support %s (inline asm
// execution profile)". Beyond the syntax, the parser refuses what the compiler
// would not keep to: an input read after an output without "&" was written,
// a write to an input-only operand, and memory the operands do not declare
// touched without a "memory" clobber (or written by a droppable statement).
//
// Ownership: a program owns its instructions, their operand values and types,
// texts and annotation copies.
#pragma once

#include <cstdint>

#include "SymExec/SymExec/InlineAsm.h"
#include "frontend/inline_asm.h"

struct ExprVal;
struct Nimbratype;
struct PartialProgram;
struct SymbolEnv;

enum AsmInstrKind : int32_t {
  ASM32_MOV = 0,
  ASM32_ADD = 1,
  ASM32_SUB = 2,
  ASM32_INC = 3,
  ASM32_DEC = 4,
  ASM32_NEG = 5,
  ASM32_AND = 6,
  ASM32_OR = 7,
  ASM32_XOR = 8,
  ASM32_NOT = 9,
  ASM32_SHL = 10,
  ASM32_SHR = 11,
  ASM32_SAR = 12,
  ASM32_CMP = 13,
  ASM32_TEST = 14,
  ASM_JMP = 15,
  ASM_JE = 16,
  ASM_JNE = 17,
  ASM_JL = 18,
  ASM_JLE = 19,
  ASM_JG = 20,
  ASM_JGE = 21,
  ASM_JB = 22,
  ASM_JBE = 23,
  ASM_JA = 24,
  ASM_JAE = 25,
  ASM64_MOVQ = 26,  // also movabsq (source operand's movabs flag)
  ASM64_LEAQ = 27,
  ASM_LABEL = 28,       // text: the name; target: its own index
  ASM_ANNOTATION = 29,  // annotation
};

enum AsmSymbolKind : int32_t {
  ASM_SYM_NONE = 0,
  ASM_SYM_ADDRESS = 1,  // a symbol's address as an immediate
  ASM_SYM_RIP = 2,      // rip-relative memory at a symbol
};

struct AsmInstrOperand {
  int32_t immediate;
  int32_t memory;     // written with parentheses
  int32_t absolute;   // a bare number or a rip-relative symbol
  int32_t base_less;  // parentheses without a base register
  int32_t symbol_kind;
  int32_t movabs;       // source of movabsq
  Nimbratype *type;     // owned; symbols, absolute and base-less forms
  int64_t displacement; // or a symbol's byte offset
  int32_t member;       // GNU operand number (or the memory form's base); -1 none
  int32_t scale;        // 1, 2, 4, 8; 0 without index
  int32_t index;        // GNU operand number of the index; -1 none
  ExprVal *value;       // owned: an immediate's value, an absolute or symbol address
};

struct AsmInstr {
  int32_t kind;  // AsmInstrKind
  AsmInstrOperand source;
  AsmInstrOperand destination;
  uint32_t index;         // 1-based position; labels and annotations count
  uint32_t target;        // jumps: the target label's index; labels: their own
  uint32_t topo_order;    // 0 when not ordered (cyclic)
  uint32_t live;          // flag set (bits of AsmFlagIndex)
  char *text;             // owned: a label's name, a jump's target text
  PartialProgram *annotation;  // owned copy, ASM_ANNOTATION only
  AsmInstr *next;
};

struct AsmProgram {
  AsmInstr *head;
  int32_t cyclic;
};

// Operand views shared by the parser, the machine and the proof printer.
// An immediate written in the template itself ("$5", "$sym"), not a GNU operand.
inline bool AsmOperandIsTemplateImmediate(const AsmInstrOperand *op) {
  return op->immediate && op->member < 0;
}
// A GNU operand ("%0") of the given kind, used bare (not as an address base).
inline bool AsmOperandIsGnuKind(const AsmUnit *unit, const AsmInstrOperand *op, int32_t kind) {
  return !op->memory && !op->absolute && !op->immediate && op->member >= 0 &&
         unit->operands[op->member].kind == kind;
}
inline bool AsmOperandIsGnuImmediate(const AsmUnit *unit, const AsmInstrOperand *op) {
  return op->immediate && op->member >= 0 && unit->operands[op->member].kind == ASM_IMM;
}
inline bool AsmOperandIsRegister(const AsmUnit *unit, const AsmInstrOperand *op) {
  return AsmOperandIsGnuKind(unit, op, ASM_REG);
}
inline bool AsmOperandIsMemory(const AsmUnit *unit, const AsmInstrOperand *op) {
  return op->memory || op->absolute || AsmOperandIsGnuKind(unit, op, ASM_MEM);
}
// The operand's type (new), or null for a literal: the instruction operand's
// own, else the GNU operand's, through the pointee for a memory form.
Nimbratype *AsmOperandType(const AsmUnit *unit, const AsmInstrOperand *op);
// A pointer or an unsigned integer type: its values wrap unsigned.
bool AsmTypeIsUnsigned(const Nimbratype *t);

// A new program, or a fatal error.
AsmProgram *AsmTemplateParse(AsmUnit *unit, SymbolEnv *env);
// Fills one operand from its text; statement is the whole statement text,
// offset its position in the template (for the symbol references).
void AsmOperandParse(AsmInstrOperand *result, const char *text, AsmUnit *unit, int32_t wide,
                     SymbolEnv *env, const char *statement, uint32_t offset);
AsmProgram *AsmProgramCopy(const AsmProgram *program);
void AsmProgramFree(AsmProgram *program);  // null is fine
const char *AsmMnemonicName(int32_t kind);
// The flag sets an instruction reads and writes (the live-flag analysis).
uint32_t AsmInstrFlagReads(const AsmInstr *instr);
uint32_t AsmInstrFlagWrites(const AsmInstr *instr);
