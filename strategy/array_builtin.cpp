// Array element types of the built-in array strategies.
#include "strategy/array_builtin.h"

#include "SymExec/Paras.h"
#include "semantics/ctype.h"

int32_t arrayBuiltinIndexOfCType(CType *ctype) {
  CType *type = CTypeResolveAlias(ctype);
  if (type == nullptr) return -1;
  switch (type->tag) {
    case CTYPE_BASIC:
      switch (ArchResolveLongKind(type->basic.kind)) {
        case CTYPE_BOOL:
          return 0;
        case CTYPE_CHAR:
          return 1;
        case CTYPE_UCHAR:
          return 2;
        case CTYPE_SHORT:
          return 3;
        case CTYPE_USHORT:
          return 4;
        case CTYPE_INT:
          return 5;
        case CTYPE_UINT:
          return 6;
        case CTYPE_LONGLONG:
          return 7;
        case CTYPE_ULONGLONG:
          return 8;
        default:
          return -1;
      }
    case CTYPE_POINTER:
      return 9;
    case CTYPE_ENUM:
      return 5;
    case CTYPE_STRUCT:
    case CTYPE_UNION:
    case CTYPE_ARRAY:
    case CTYPE_FUNCTION:
    case CTYPE_ALIAS:
      return -1;
  }
  return -1;
}
