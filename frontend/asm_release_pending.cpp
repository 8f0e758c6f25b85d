// Stand-in for the release of inline-assembly statements until the
// inline-assembly support provides it. ParsedAsmStmtFree is weak here: the
// real one replaces it at link time without further changes, and this file
// can then be deleted.
#include "frontend/partial_program.h"

void ParsedAsmStmtFreePending(ParsedAsmStmt *stmt) {
  if (stmt != nullptr) FatalInternalError("ParsedAsmStmtFree is not available yet");
}

__attribute__((weak)) void ParsedAsmStmtFree(ParsedAsmStmt *stmt) { ParsedAsmStmtFreePending(stmt); }
