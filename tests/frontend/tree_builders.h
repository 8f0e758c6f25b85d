// Test helper: small builders for parse trees with recognisable locations.
#pragma once

#include <initializer_list>

#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"
#include "semantics/ctype.h"

namespace tree_builders {

inline char *S(const char *s) { return xstrdup(s); }

inline StringList *Names(std::initializer_list<const char *> names) {
  StringList *list = StringListNew();
  for (const char *n : names) StringListAppend(xstrdup(n), list);
  return list;
}

inline PtrCell *Cells(std::initializer_list<const char *> names) {
  PtrCell *head = nullptr;
  PtrCell **tail = &head;
  for (const char *n : names) {
    *tail = PtrCellNew(xstrdup(n), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

// A variable placed at file "op", so that locations taken from an operand are
// told apart from the current location.
inline ParsedExpr *VarAt(const char *name, int32_t line, int32_t column) {
  ParsedExpr *e = ParsedExprVar(xstrdup(name));
  ParsedExprSetLocation(e, "op", line, column);
  return e;
}

inline ParsedExpr *Int(uint64_t v) { return ParsedExprIntLiteral(v, 0, 0, 0); }

inline ParsedTypeName *IntTypeName() {
  return ParsedTypeNameNew(ParsedTypeSpecBasic(PBT_INT), ParsedDeclaratorIdent(nullptr));
}

// `int [size]` as a type name.
inline ParsedTypeName *ArrayTypeName(ParsedExpr *size) {
  return ParsedTypeNameNew(ParsedTypeSpecBasic(PBT_INT),
                           ParsedDeclaratorArray(ParsedDeclaratorIdent(nullptr), size));
}

// A counted C type held once, as a checker slot would hold it.
inline CType *HeldType() {
  CType *t = CTypeBasic(CTYPE_INT);
  t->references = 1;
  return t;
}

inline ParsedAssertion *AVarAt(const char *name, int32_t line, int32_t column) {
  ParsedAssertion *a = ParsedAssertionVar(xstrdup(name));
  ParsedAssertionSetLocation(a, "op", line, column);
  return a;
}

}  // namespace tree_builders
