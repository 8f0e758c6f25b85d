// Stand-in for the inline-assembly printer until the inline-assembly support
// provides it. The definition is weak: the real ParsedAsmStmtPrint replaces
// it at link time, and this file can then be deleted.
#include "common/diag.h"
#include "frontend/parse_print.h"

__attribute__((weak)) void ParsedAsmStmtPrint(FILE *, const ParsedAsmStmt *stmt) {
  if (stmt != nullptr) FatalInternalError("ParsedAsmStmtPrint is not available yet");
}
