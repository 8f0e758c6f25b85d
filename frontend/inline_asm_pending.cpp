// Stand-ins for the parse-tree printers until they are linked in. The
// definitions are weak: the real printers replace them at link time, and this
// file can then be deleted. They render only plain names, which is all the
// asm printer's own tests use; anything else stops with an internal error.
#include <cstdio>

#include "common/diag.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"

__attribute__((weak)) void ParsedExprPrint(FILE *out, const ParsedExpr *e) {
  if (e != nullptr && e->kind == PE_VAR) {
    fputs(e->var.name, out);
    return;
  }
  FatalInternalError("ParsedExprPrint is not available yet");
}

__attribute__((weak)) void ParsedTypeNamePrint(FILE *out, const ParsedTypeName *type_name) {
  (void)out;
  (void)type_name;
  FatalInternalError("ParsedTypeNamePrint is not available yet");
}

__attribute__((weak)) void ParsedAssertionPrint(FILE *out, const ParsedAssertion *a) {
  if (a != nullptr && a->kind == PA_VAR) {
    fputs(a->name, out);
    return;
  }
  FatalInternalError("ParsedAssertionPrint is not available yet");
}
