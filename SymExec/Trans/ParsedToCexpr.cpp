// Placeholder definitions until the lowering of checked trees is built.
#include "SymExec/Trans/Cexpr.h"

Cexpr *ParsedExprToCexpr(ParsedExpr *, SymbolEnv *) {
  FatalInternalError("ParsedExprToCexpr is not available yet");
}
CSimpleCommand *ParsedCommandToCSimpleCommand(ParsedCommand *, SymbolEnv *) {
  FatalInternalError("ParsedCommandToCSimpleCommand is not available yet");
}
Cexpr *PS_ExprTrans(InternalExpr *) { FatalInternalError("PS_ExprTrans is not available yet"); }
