// Stand-in for the release of inline-assembly statements until the
// inline-assembly support provides it. The definition is weak: the real
// ParsedAsmStmtFree replaces it at link time without further changes, and
// this file can then be deleted.
#include "frontend/partial_program.h"

__attribute__((weak)) void ParsedAsmStmtFree(ParsedAsmStmt *stmt) {
  if (stmt != nullptr) FatalInternalError("ParsedAsmStmtFree is not available yet");
}
