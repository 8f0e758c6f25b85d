// GNU inline asm analysis: checks an extended asm statement of a function
// body against the one supported profile ("x86_64-att-v1" machine,
// "asm-boundary-v1" C boundary) and builds the AsmUnit that the template
// parser, the invocation executor, the evidence records and the proof printer
// work from. Every rejection is a fatal syntax error at the statement, the
// operand or the Operands entry being examined.
//
// Ownership: the unit owns the statement it was given and its own deep copy
// (whose operands, Operands entries and template annotations are the
// elaborated ones), the operand and group arrays, the operands' Cexprs and
// the symbol references. The environment's asm-unit table owns the unit
// (AsmUnitFree through EnvFree); a PS_ASM_CALL statement only borrows it.
#pragma once

#include <cstdint>

struct CType;
struct Cexpr;
struct ParsedAsmOperand;
struct ParsedAsmOperandsEntry;
struct ParsedAsmStmt;
struct ParsedExpr;
struct ProgVar;
struct SymbolEnv;

constexpr uint32_t kAsmOperandLimit = 30;

enum AsmDirection : int32_t {
  ASM_DIR_READ = 1,
  ASM_DIR_WRITE = 2,       // "="
  ASM_DIR_READ_WRITE = 3,  // "+"
};

struct AsmOperand {
  uint32_t number;  // GNU operand number
  uint32_t group;   // index of its operand group once analysed
  int32_t kind;     // AsmOperandKind: 0 register, 1 memory, 2 immediate
  int32_t direction;
  int32_t output;
  int32_t early_clobber;
  int32_t matching;
  ParsedAsmOperand *gnu;               // borrowed from the unit's copy
  ParsedAsmOperandsEntry *annotation;  // borrowed from the unit's copy
  CType *ctype;                        // borrowed from the checked expression
  Cexpr *exec;                         // owned
  ProgVar *assertion_var;  // the Operands name as a local (templates with annotations)
  int32_t object_id;       // an immediate that is an object address: its object,
  int64_t object_offset;   // ... and the byte offset
};

struct AsmOperandGroup {
  uint32_t first;
  const char *name;  // borrowed: the Operands name of the first operand
  int32_t kind;
  int32_t direction;  // the first operand's, bit 0 added when a matching input shares it
  CType *ctype;       // borrowed
};

struct AsmSymbolRef {
  uint32_t object_id;
  int64_t offset;
  uint32_t position;  // of the identifier in the template text
  int32_t rip;        // 1: "(%%rip)" follows; 0: "$" precedes
  AsmSymbolRef *next;
};

struct AsmUnit {
  uint32_t id;
  uint32_t function_id;
  uint32_t pointer_width;  // 64
  uint32_t fixed_one;
  uint32_t is_volatile;  // 1 exactly when the statement has no outputs
  const char *machine_profile;   // "x86_64-att-v1"
  const char *boundary_profile;  // "asm-boundary-v1"
  uint32_t operand_count;
  uint32_t output_count;
  uint32_t group_count;
  ParsedAsmStmt *stmt;  // as given; its template text is the one scanned
  ParsedAsmStmt *copy;  // elaborated
  AsmOperand *operands;      // operand_count + 1 elements
  AsmOperandGroup *groups;   // operand_count + 1 elements
  AsmSymbolRef *symbols;     // newest first
  uint32_t clobber_mask;     // bit = row of AsmRegisterNames
  uint32_t clobber_cc;
  uint32_t clobber_memory;
};

// 16 rows: the 64-, 32-, 16- and low 8-bit names of rax, rbx, rcx, rdx, rsi,
// rdi, rbp, rsp, r8 ... r15.
extern const char *const AsmRegisterNames[16][4];
// The row of a register name (ah, bh, ch, dh too), or -1.
int32_t AsmRegisterRow(const char *name);

AsmUnit *GnuAsmAnalyze(ParsedAsmStmt *stmt, SymbolEnv *env);
void AsmUnitFree(AsmUnit *unit);  // null is fine
void AsmUnitFreeCallback(void *unit);

// The parts of the immediate check. AsmImmediateAddress and AsmLvalueAddress
// give true with the object and byte offset of an address.
bool AsmIntConstShape(const ParsedExpr *e);
bool AsmImmediateAddress(const ParsedExpr *e, int32_t *object_id, int64_t *offset);
bool AsmLvalueAddress(const ParsedExpr *e, int32_t *object_id, int64_t *offset);

// Installs the PS_ASM_CALL rendering hook of the statement printer (done by
// GnuAsmAnalyze, which makes every such statement).
void InlineAsmInstallHooks();
