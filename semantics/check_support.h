// Small helpers shared by the declaration, head and expression checks.
#pragma once

#include <cstdlib>
#include <string>

#include "semantics/ctype.h"

namespace check_support {

// Releases a CType that nobody took (count 0) together with its parts.
inline void DropType(CType *type) {
  if (type == nullptr) return;
  type->references++;
  CTypeRelease(type);
}

// The C text of a type, for hints.
inline std::string TypeText(CType *type) {
  char *text = CTypeToString(type);
  std::string out = text != nullptr ? text : "<null>";
  free(text);
  return out;
}

}  // namespace check_support
