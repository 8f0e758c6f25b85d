// GNU extended asm statements: records, the scanner's template-piece hooks,
// the constructors the grammar calls, release, deep copy and the printer.
//
// The template keeps, besides its text, where each piece of the text came
// from (a literal's opening quote, or the seam where the scanner joined an
// adjacent literal) and the annotation comments written between its literals,
// each at the byte offset of the text where it stands. The scanner records
// pieces in a process-wide list while its asm flag is set; the grammar claims
// a piece by position and text when it reduces the template, which may be
// after look-ahead scanned further literals, so the order does not matter.
//
// Ownership: a statement owns everything it points to, and every
// SourceLocation in it is its own copy. Pieces no template claims stay in the
// process-wide list until AsmStringPiecesClear.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/partial_program.h"

struct ParsedAsmTextPos {
  uint32_t offset;  // byte offset into the template text where the piece begins
  SourceLocation *loc;
  int32_t exact;  // 0 for the fallback position made when no scanner record matched
  ParsedAsmTextPos *next;
};

// The annotation sits between byte offset-1 and byte offset of the text.
struct ParsedAsmAnnot {
  uint32_t offset;
  PartialProgram *item;
  ParsedAsmAnnot *next;
};

struct ParsedAsmTemplate {
  char *text;  // never null; annotation comments add no text
  ParsedAsmTextPos *positions;
  ParsedAsmAnnot *annotations;
};

struct ParsedAsmOperand {
  char *name;  // `[name]`, may be null
  char *constraint;
  ParsedExpr *expr;
  SourceLocation *loc;
  ParsedAsmOperand *next;
};

struct ParsedAsmClobber {
  char *text;
  SourceLocation *loc;
  ParsedAsmClobber *next;
};

enum AsmOperandKind : int32_t {
  ASM_REG = 0,  // "register"
  ASM_MEM = 1,  // "memory"
  ASM_IMM = 2,  // "immediate"
};

struct ParsedAsmOperandsEntry {
  char *name;    // an identifier or `op%N`
  int32_t kind;  // AsmOperandKind
  ParsedTypeName *type;
  char *direction;  // "r", "w" or "rw"
  ParsedExpr *expr;
  SourceLocation *loc;
  ParsedAsmOperandsEntry *next;
};

struct ParsedAsmOperands {
  ParsedAsmOperandsEntry *entries;  // null for `/*@ Operands */`
};

enum : int32_t {
  ASM_QUAL_VOLATILE = 1,
  ASM_QUAL_INLINE = 2,
  ASM_QUAL_GOTO = 4,
};

struct ParsedAsmStmt {
  ParsedAsmTemplate *template_;
  ParsedAsmOperand *outputs;
  ParsedAsmOperand *inputs;
  ParsedAsmClobber *clobbers;
  int32_t qualifiers;  // 0 or ASM_QUAL_VOLATILE once complete
  ParsedAsmOperands *operands_annotation;
  SourceLocation *loc;  // start of the asm keyword
};

// One string literal scanned while the asm flag was set.
struct AsmStringPiece {
  char *text;
  int32_t line;
  int32_t column;
  ParsedAsmTextPos *positions;
  AsmStringPiece *next;
};

// Scanner hooks.
void AsmStringBegin(const char *file, int32_t line, int32_t column);
void AsmStringMarkBoundary(uint32_t offset, const char *file, int32_t line, int32_t column);
void AsmStringFinish(const char *text, int32_t line, int32_t column);
void AsmStringPiecesClear();  // also the reset of this module's process-wide state

// Templates. New takes over text; Concat consumes second.
ParsedAsmTemplate *ParsedAsmTemplateNew(char *text, int32_t line, int32_t column);
ParsedAsmTemplate *ParsedAsmTemplateConcat(ParsedAsmTemplate *first, ParsedAsmTemplate *second);
ParsedAsmTemplate *ParsedAsmTemplateAddAnnotation(ParsedAsmTemplate *tmpl, PartialProgram *item);
char *ParsedAsmTemplateTakeText(ParsedAsmTemplate *tmpl);
void ParsedAsmTemplateFree(ParsedAsmTemplate *tmpl);

// Statement parts; all take over their arguments.
ParsedAsmStmt *ParsedAsmStmtNew();
PartialProgram *PartialProgramAsm(ParsedAsmStmt *stmt);
ParsedAsmOperand *ParsedAsmOperandNew(char *name, char *constraint, ParsedExpr *expr);
ParsedAsmClobber *ParsedAsmClobberNew(char *text);
ParsedAsmOperands *ParsedAsmOperandsNew(ParsedAsmOperandsEntry *entries);
// Checks the kind word (released) and the direction; fatal on either.
ParsedAsmOperandsEntry *ParsedAsmOperandsEntryNew(char *name, char *kind_word, ParsedTypeName *type,
                                                  ParsedExpr *expr, char *direction);

// Release; all accept null.
void ParsedAsmStmtFree(ParsedAsmStmt *stmt);
void ParsedAsmOperandListFree(ParsedAsmOperand *list);
void ParsedAsmClobberListFree(ParsedAsmClobber *list);
void ParsedAsmOperandsEntryListFree(ParsedAsmOperandsEntry *list);
void ParsedAsmOperandsFree(ParsedAsmOperands *operands);

// Deep copies that share nothing with their source; null gives null.
ParsedAsmStmt *ParsedAsmStmtCopy(const ParsedAsmStmt *stmt);
ParsedAsmTextPos *ParsedAsmTextPosListCopy(const ParsedAsmTextPos *list);
ParsedAsmAnnot *ParsedAsmAnnotListCopy(const ParsedAsmAnnot *list);
ParsedAsmOperand *ParsedAsmOperandListCopy(const ParsedAsmOperand *list);
// Rebuilds an annotation item without its own selector lists.
PartialProgram *AsmAnnotationItemCopy(const PartialProgram *item);
ParsedAssertItem *AsmAssertItemListCopy(const ParsedAssertItem *list);
ParsedCaseTransition *ParsedCaseTransitionListCopy(const ParsedCaseTransition *list);
ParsedBranchCase *ParsedBranchCaseListCopy(const ParsedBranchCase *list);

// Printing back as source text.
void ParsedAsmStmtPrint(FILE *out, const ParsedAsmStmt *stmt);
void ParsedAsmOperandListPrint(FILE *out, const ParsedAsmOperand *list);
void AsmStringLiteralPrint(FILE *out, const char *text);
char *ParsedAsmStmtToString(const ParsedAsmStmt *stmt);  // caller frees
