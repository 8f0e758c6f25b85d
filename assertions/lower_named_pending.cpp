// Stand-ins for the named-assertion operations that term lowering calls. The
// named-assertion module defines them; this file goes when it lands.
#include "assertions/lower.h"

#include "common/diag.h"

ExprVal *NamedAssertionResolve(NamedAssertionTable *, const char *, const Cexpr *,
                               AssertionList *, const IdList *, SymbolEnv *) {
  FatalInternalError("NamedAssertionResolve is not available yet");
}

IdList *NamedAssertionAvailableIds(const BinderGroup *, const BinderGroup *) {
  FatalInternalError("NamedAssertionAvailableIds is not available yet");
}

void NamedAssertionTableFree(NamedAssertionTable *table) {
  if (table == nullptr) return;
  FatalInternalError("NamedAssertionTableFree is not available yet");
}
