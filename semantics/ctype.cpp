// C types: construction, release, equality, size, alignment and texts.
#include "semantics/ctype.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"
#include "common/settings.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// The new node starts with zero references and depth 1. A constructor that stores it in another
// type, or a list cell that holds it, takes the first reference; CTypeRelease insists on at least
// one, so a fresh node must be taken before it can be released.
CType *NewCType(CTypeTag tag) {
  CType *type = static_cast<CType *>(xmalloc(sizeof(CType)));
  memset(type, 0, sizeof(CType));
  type->tag = tag;
  type->depth = 1;
  return type;
}

// A missing part counts as depth 0, so a pointer to null has depth 1, the same as a basic type.
int32_t DepthOf(const CType *type) { return type != nullptr ? type->depth : 0; }

// The depth of a type one level above parts of the given depth.
int32_t LevelAbove(int32_t parts) { return parts < INT32_MAX ? parts + 1 : INT32_MAX; }

// Adds one owner. Null is accepted so that constructors can store missing parts without testing
// them first. The limit check keeps the count from wrapping to a negative value, which
// CTypeRelease would reject.
void Take(CType *type) {
  if (type == nullptr) return;
  ORVO_CHECK_AT("semantics/ctype", type->references != INT32_MAX);
  type->references++;
}

struct BasicInfo {
  const char *word;
  int32_t size;  // 0 for long and unsigned long: the pointer size
};

// Indexed directly by basic kind, so the rows must stay in the order of the CTypeBasicKind values.
// Inserting a row in the middle would shift the word and size of every kind after it.
const BasicInfo kBasicKinds[] = {
    {"void", 1},   {"_Bool", 1},        {"int8", 1},    {"uint8", 1},    {"int16", 2},
    {"uint16", 2}, {"int32", 4},        {"uint32", 4},  {"long", 0},     {"unsigned long", 0},
    {"int64", 8},  {"uint64", 8},       {"int128", 16}, {"uint128", 16}, {"float", 4},
    {"double", 8}, {"long double", 16},
};
const int32_t kBasicKindCount = sizeof(kBasicKinds) / sizeof(kBasicKinds[0]);

// Gives 0 for a kind outside the table. A stored 0 is a marker, not a size: for long it is
// replaced by the pointer size of the current architecture. Void has size 1 here, unlike in
// BasicKindSize.
int32_t BasicSize(int32_t kind) {
  if (kind < 0 || kind >= kBasicKindCount) return 0;
  if (kBasicKinds[kind].size == 0) return ArchPointerSize();
  return kBasicKinds[kind].size;
}

// Does not return, which is why callers can use a pointer straight after the null check that leads
// here, and why cases ending in this call need no break.
[[noreturn]] void SizeError(bool align, const char *what) {
  FatalSyntaxError("Cannot compute %s of %s.", align ? "alignment" : "size", what);
}

}  // namespace

const char *CTypeBasicKindWord(int32_t kind) {
  if (kind < 0 || kind >= kBasicKindCount) return "<unknown basic type>";
  return kBasicKinds[kind].word;
}

CType *CTypeBasic(CTypeBasicKind kind) {
  CType *type = NewCType(CTYPE_BASIC);
  type->basic.kind = kind;
  return type;
}

// The record is borrowed: no count is taken on it, and CTypeRelease frees the node but leaves the
// record alone. It may be null, in which case size and alignment queries are fatal and the text
// shows "<unknown>".
CType *CTypeStruct(RecordInfo *record) {
  CType *type = NewCType(CTYPE_STRUCT);
  type->record = record;
  return type;
}

CType *CTypeUnion(RecordInfo *record) {
  CType *type = NewCType(CTYPE_UNION);
  type->record = record;
  return type;
}

CType *CTypeEnum(EnumInfo *enum_info) {
  CType *type = NewCType(CTYPE_ENUM);
  type->enum_info = enum_info;
  return type;
}

// Takes its own reference on the pointee, so a caller that already holds one still has to release
// it. A freshly built pointee ends up owned by the pointer alone.
CType *CTypePointer(CType *pointee) {
  CType *type = NewCType(CTYPE_POINTER);
  type->pointer.pointee = pointee;
  type->depth = LevelAbove(DepthOf(pointee));
  Take(pointee);
  return type;
}

CType *CTypeArray(CType *element, uint32_t length) {
  CType *type = NewCType(CTYPE_ARRAY);
  type->array.element = element;
  type->array.length = length;
  type->depth = LevelAbove(DepthOf(element));
  Take(element);
  return type;
}

// The two parts are owned differently: the result gets a new reference, while the parameter list
// is taken over as it is, since its cells already hold references to their types. A list that is
// still needed elsewhere must be passed through CTypeListCopy first, or it would be freed twice.
CType *CTypeFunction(CType *result, CTypeList *params) {
  CType *type = NewCType(CTYPE_FUNCTION);
  type->function.result = result;
  type->function.params = params;
  // The deepest part decides. For a function returning int32 and taking a pointer to int32, the
  // result has depth 1 and the parameter depth 2, so the function has depth 3.
  int32_t parts = DepthOf(result);
  for (const CTypeList *p = params; p != nullptr; p = p->next) {
    if (DepthOf(p->type) > parts) parts = DepthOf(p->type);
  }
  type->depth = LevelAbove(parts);
  Take(result);
  return type;
}

CType *CTypeAlias(TypeAliasInfo *alias) {
  CType *type = NewCType(CTYPE_ALIAS);
  type->alias = alias;
  // An alias adds no level of its own. The target is only read here and no reference is taken, so
  // releasing the alias node does not release the target.
  if (alias != nullptr && alias->ctype != nullptr) type->depth = alias->ctype->depth;
  return type;
}

CTypeList *CTypeListCons(CType *type, CTypeList *rest) {
  CTypeList *cell = static_cast<CTypeList *>(xmalloc(sizeof(CTypeList)));
  cell->type = type;
  cell->next = rest;
  Take(type);
  return cell;
}

// Copies the cells but shares the types, each of which gains a reference through CTypeListCons.
// The tail pointer appends in place, so the order is kept without a reversal.
CTypeList *CTypeListCopy(const CTypeList *list) {
  CTypeList *head = nullptr;
  CTypeList **tail = &head;
  for (; list != nullptr; list = list->next) {
    *tail = CTypeListCons(list->type, nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

// Drops one reference and frees the node only when the last one goes, then passes the release on
// to the parts it owns. Null is ignored.
void CTypeRelease(CType *type) {
  if (type == nullptr) return;
  ORVO_CHECK_AT("semantics/ctype", type->references > 0);
  if (--type->references > 0) return;
  switch (type->tag) {
    case CTYPE_BASIC:
    case CTYPE_STRUCT:
    case CTYPE_UNION:
    case CTYPE_ENUM:
    case CTYPE_ALIAS:
      free(type);
      return;
    case CTYPE_POINTER:
      // The part is released before the node is freed, because the pointer to it lives inside the
      // node.
      CTypeRelease(type->pointer.pointee);
      free(type);
      return;
    case CTYPE_ARRAY:
      CTypeRelease(type->array.element);
      free(type);
      return;
    case CTYPE_FUNCTION:
      CTypeRelease(type->function.result);
      CTypeListFree(type->function.params);
      free(type);
      return;
  }
  FatalInternalError("CTypeRelease: unknown type tag %d", type->tag);
}

void CTypeListFree(CTypeList *list) {
  while (list != nullptr) {
    // The link is read before the cell holding it is freed.
    CTypeList *next = list->next;
    CTypeRelease(list->type);
    free(list);
    list = next;
  }
}

// Follows alias after alias until another kind of type appears. The result is borrowed, with no
// reference added, and is null when some alias in the chain has no target.
CType *CTypeResolveAlias(CType *type) {
  while (type != nullptr && type->tag == CTYPE_ALIAS) {
    if (type->alias == nullptr) return nullptr;
    type = type->alias->ctype;
  }
  return type;
}

bool CTypeIsVoid(CType *type) {
  type = CTypeResolveAlias(type);
  return type != nullptr && type->tag == CTYPE_BASIC && type->basic.kind == CTYPE_VOID;
}

bool CTypeIsRecord(CType *type) {
  type = CTypeResolveAlias(type);
  return type != nullptr && (type->tag == CTYPE_STRUCT || type->tag == CTYPE_UNION);
}

// Compares structure for pointers, arrays and functions, but identity for structs, unions and
// enums: two records with the same fields are still different types. Aliases are looked through at
// every level, since each recursive call resolves its arguments again.
bool CTypeEqual(CType *a, CType *b) {
  a = CTypeResolveAlias(a);
  b = CTypeResolveAlias(b);
  // Also makes two missing types equal, so the next line only has to handle the case where one
  // side is null.
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->tag != b->tag) return false;
  switch (a->tag) {
    case CTYPE_BASIC:
      // Kinds are compared as stored, so long and int64 differ even where both take 8 bytes.
      return a->basic.kind == b->basic.kind;
    case CTYPE_STRUCT:
    case CTYPE_UNION:
      return a->record == b->record;
    case CTYPE_ENUM:
      return a->enum_info == b->enum_info;
    case CTYPE_POINTER:
      return CTypeEqual(a->pointer.pointee, b->pointer.pointee);
    case CTYPE_ARRAY:
      return a->array.length == b->array.length && CTypeEqual(a->array.element, b->array.element);
    case CTYPE_FUNCTION:
      return CTypeEqual(a->function.result, b->function.result) &&
             CTypeListEqual(a->function.params, b->function.params);
    case CTYPE_ALIAS:
      return false;
  }
  return false;
}

bool CTypeListEqual(const CTypeList *a, const CTypeList *b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (!CTypeEqual(a->type, b->type)) return false;
  }
  // Both lists must run out together; a list that is merely a prefix of the other is not equal to
  // it.
  return a == nullptr && b == nullptr;
}

int32_t CTypeSizeOf(CType *type) {
  // The running factor is kept in 64 bits and checked after every step, so a
  // size beyond the 32-bit range is reported instead of wrapping.
  int64_t factor = 1;
  for (;;) {
    if (type == nullptr) SizeError(false, "missing type");
    int64_t unit = 0;
    switch (type->tag) {
      case CTYPE_BASIC:
        unit = BasicSize(type->basic.kind);
        break;
      case CTYPE_STRUCT:
        if (type->record == nullptr) SizeError(false, "unresolved struct type");
        unit = type->record->size;
        break;
      case CTYPE_UNION:
        if (type->record == nullptr) SizeError(false, "unresolved union type");
        unit = type->record->size;
        break;
      case CTYPE_ENUM:
        unit = 4;
        break;
      case CTYPE_POINTER:
        unit = ArchPointerSize();
        break;
      case CTYPE_ARRAY:
        // A zero length settles the answer at once, so the element is not examined, even if it is
        // missing or has no size.
        if (type->array.length == 0) return 0;
        // This cannot overflow: the factor is at most INT32_MAX before the step and the length has
        // 32 bits, so the product stays below 2^63.
        factor *= type->array.length;
        if (factor > INT32_MAX) {
          FatalSyntaxError("Cannot compute size of type: it exceeds %d bytes.", INT32_MAX);
        }
        type = type->array.element;
        continue;
      case CTYPE_FUNCTION:
        SizeError(false, "function type");
      case CTYPE_ALIAS:
        if (type->alias == nullptr || type->alias->ctype == nullptr) {
          SizeError(false, "unresolved type alias");
        }
        type = type->alias->ctype;
        continue;
      default:
        SizeError(false, "unknown type");
    }
    // The loop has reduced nested arrays to one factor. For an array of 3 arrays of 4 int32, the
    // factor goes 1, 3, 12 and the unit is 4, giving 48.
    int64_t size = factor * unit;
    if (size > INT32_MAX) {
      FatalSyntaxError("Cannot compute size of type: it exceeds %d bytes.", INT32_MAX);
    }
    return static_cast<int32_t>(size);
  }
}

// Arrays take the alignment of their element whatever their length, and aliases that of their
// target. A basic type is aligned to its own size, so int128 gives 16.
int32_t CTypeAlignOf(CType *type) {
  for (;;) {
    if (type == nullptr) SizeError(true, "missing type");
    switch (type->tag) {
      case CTYPE_BASIC:
        return BasicSize(type->basic.kind);
      case CTYPE_STRUCT:
        if (type->record == nullptr) SizeError(true, "unresolved struct type");
        // Checked before the cast below, which would otherwise narrow a larger value silently.
        if (type->record->align > INT32_MAX) {
          FatalSyntaxError("Cannot compute alignment of type: it exceeds %d bytes.", INT32_MAX);
        }
        return static_cast<int32_t>(type->record->align);
      case CTYPE_UNION:
        if (type->record == nullptr) SizeError(true, "unresolved union type");
        if (type->record->align > INT32_MAX) {
          FatalSyntaxError("Cannot compute alignment of type: it exceeds %d bytes.", INT32_MAX);
        }
        return static_cast<int32_t>(type->record->align);
      case CTYPE_ENUM:
        return 4;
      case CTYPE_POINTER:
        return ArchPointerSize();
      case CTYPE_ARRAY:
        type = type->array.element;
        continue;
      case CTYPE_FUNCTION:
        SizeError(true, "function type");
      case CTYPE_ALIAS:
        if (type->alias == nullptr || type->alias->ctype == nullptr) {
          SizeError(true, "unresolved type alias");
        }
        type = type->alias->ctype;
        continue;
      default:
        SizeError(true, "unknown type");
    }
  }
}

// Builds the declarator from the name outwards while walking from the outermost type inwards, then
// puts the base type in front. A pointer p to an array of 3 int32 goes "p", "(*p)", "(*p)[3]" and
// ends as "int32 (*p)[3]". The caller frees the result, which is null when the type or a pointee,
// element or function result is missing.
char *CTypeToDeclString(CType *type, const char *name) {
  if (type == nullptr) return nullptr;
  char *decl = xstrdup(name != nullptr ? name : "");
  for (;;) {
    switch (type->tag) {
      case CTYPE_POINTER: {
        CType *pointee = type->pointer.pointee;
        if (pointee == nullptr) {
          free(decl);
          return nullptr;
        }
        // Brackets and parameter lists bind tighter than the star in C. Without the parentheses, a
        // pointer to an array would read as an array of pointers, "*p[3]".
        char *next = (pointee->tag == CTYPE_ARRAY || pointee->tag == CTYPE_FUNCTION)
                         ? xformat("(*%s)", decl)
                         : xformat("*%s", decl);
        free(decl);
        decl = next;
        type = pointee;
        continue;
      }
      case CTYPE_ARRAY: {
        char *next = xformat("%s[%u]", decl, type->array.length);
        free(decl);
        decl = next;
        type = type->array.element;
        if (type == nullptr) {
          free(decl);
          return nullptr;
        }
        continue;
      }
      case CTYPE_FUNCTION: {
        char *params = CTypeListToString(type->function.params);
        char *next = xformat("%s(%s)", decl, params);
        free(params);
        free(decl);
        decl = next;
        type = type->function.result;
        if (type == nullptr) {
          free(decl);
          return nullptr;
        }
        continue;
      }
      // Reaching a base type leaves the switch here and the loop by the break after it; the
      // derived types above use continue instead. An alias also stops the walk, so it is printed
      // by name and not expanded.
      default:
        break;
    }
    break;
  }
  char *base = nullptr;
  switch (type->tag) {
    case CTYPE_BASIC:
      base = xstrdup(CTypeBasicKindWord(type->basic.kind));
      break;
    case CTYPE_STRUCT:
    case CTYPE_UNION: {
      const char *word = type->tag == CTYPE_STRUCT ? "struct" : "union";
      const char *tag = (type->record != nullptr && type->record->name != nullptr)
                            ? type->record->name
                            : "<unknown>";
      base = xformat("%s %s", word, tag);
      break;
    }
    case CTYPE_ENUM:
      base = xformat("enum %s", (type->enum_info != nullptr && type->enum_info->name != nullptr)
                                    ? type->enum_info->name
                                    : "<unknown>");
      break;
    case CTYPE_ALIAS:
      base = xstrdup((type->alias != nullptr && type->alias->name != nullptr) ? type->alias->name
                                                                              : "anonymous");
      break;
    default:
      base = xstrdup("<unknown>");
      break;
  }
  // With no name and no derived parts there is nothing to append, and the base is returned without
  // a trailing space.
  if (decl[0] == '\0') {
    free(decl);
    return base;
  }
  char *text = xformat("%s %s", base, decl);
  free(base);
  free(decl);
  return text;
}

char *CTypeToString(CType *type) { return CTypeToDeclString(type, ""); }

char *CTypeListToString(const CTypeList *list) {
  StrBuf buf = StrBufNew();
  StrBufAppend(&buf, "");
  for (const CTypeList *cell = list; cell != nullptr; cell = cell->next) {
    if (cell != list) StrBufAppend(&buf, ", ");
    char *text = CTypeToString(cell->type);
    // A parameter whose text cannot be built adds nothing, but its separator stays, so the number
    // of positions is still visible.
    StrBufAppend(&buf, text != nullptr ? text : "");
    free(text);
  }
  return StrBufDetach(&buf);
}

void CTypePrintDecl(CType *type, const char *name) {
  char *text = CTypeToDeclString(type, name);
  if (text != nullptr) fputs(text, stdout);
  free(text);
}

void CTypeListPrint(const CTypeList *list) {
  char *text = CTypeListToString(list);
  fputs(text, stdout);
  free(text);
}

// Builds a fresh tree in which each inner type is owned by the one around it; the root is returned
// with no reference yet. A null input gives null, and 64-bit integers become the long long kinds,
// not long.
CType *CTypeFromNimbratype(const Nimbratype *type, SymbolEnv *env) {
  if (type == nullptr) return nullptr;
  switch (type->t) {
    case NT_VOID:
      return CTypeBasic(CTYPE_VOID);
    case NT_BOOL:
      return CTypeBasic(CTYPE_BOOL);
    case NT_INT8:
      return CTypeBasic(type->is_unsigned ? CTYPE_UCHAR : CTYPE_CHAR);
    case NT_INT16:
      return CTypeBasic(type->is_unsigned ? CTYPE_USHORT : CTYPE_SHORT);
    case NT_INT32:
      return CTypeBasic(type->is_unsigned ? CTYPE_UINT : CTYPE_INT);
    case NT_INT64:
      return CTypeBasic(type->is_unsigned ? CTYPE_ULONGLONG : CTYPE_LONGLONG);
    case NT_INT128:
      return CTypeBasic(type->is_unsigned ? CTYPE_UINT128 : CTYPE_INT128);
    case NT_FLOAT:
      return CTypeBasic(CTYPE_FLOAT);
    case NT_DOUBLE:
      return CTypeBasic(CTYPE_DOUBLE);
    case NT_LONGDOUBLE:
      return CTypeBasic(CTYPE_LONGDOUBLE);
    case NT_POINTER:
      // A pointer without a pointee becomes a pointer to void instead of one with a missing part.
      return CTypePointer(type->pointee != nullptr ? CTypeFromNimbratype(type->pointee, env)
                                                   : CTypeBasic(CTYPE_VOID));
    case NT_ARRAY:
      return CTypeArray(CTypeFromNimbratype(type->array.element, env),
                        static_cast<uint32_t>(type->array.length));
    case NT_FUNCTION:
      return CTypeFunction(CTypeFromNimbratype(type->function.result, env),
                           CTypeListFromNimbratypeList(type->function.params, env));
    case NT_STRUCT:
      // Records and enums are looked up by id. Without an environment the node is still made, but
      // with a null record, so it can be printed but not measured.
      return CTypeStruct(env != nullptr ? EnvFindStructById(type->id, &env->tables) : nullptr);
    case NT_UNION:
      return CTypeUnion(env != nullptr ? EnvFindUnionById(type->id, &env->tables) : nullptr);
    case NT_ENUM:
      return CTypeEnum(env != nullptr ? EnvFindEnumById(type->id, &env->tables) : nullptr);
  }
  FatalSymexecError("CTypeFromNimbratype: unknown type tag %d", type->t);
}

// Keeps the order of the source list. The caller owns the cells; CTypeFromNimbratype hands them
// straight to CTypeFunction.
CTypeList *CTypeListFromNimbratypeList(const NimbratypeList *list, SymbolEnv *env) {
  CTypeList *head = nullptr;
  CTypeList **tail = &head;
  if (list == nullptr) return nullptr;
  for (const NimbratypeListNode *node = list->head; node != nullptr; node = node->next) {
    *tail = CTypeListCons(CTypeFromNimbratype(node->data, env), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

// ---- Integer kinds -----------------------------------------------------------------

CTypeBasicKind EnumCompatibleKind(const EnumInfo *info) {
  // Unsigned int is chosen only for a defined enum with no negative value; an unknown or still
  // undefined one falls back to int.
  if (info == nullptr || !info->defined || info->has_negative) return CTYPE_INT;
  return CTYPE_UINT;
}

// Expects a non-null basic or enum type with aliases already resolved, since any tag other than
// enum is read as a basic kind. The long kinds are replaced by what they stand for on the current
// architecture; CTypeEqual does not do this.
int32_t CTypeBasicOrEnumKind(const CType *type) {
  if (type->tag == CTYPE_ENUM) return EnumCompatibleKind(type->enum_info);
  return ArchResolveLongKind(type->basic.kind);
}

// False does not mean an unsigned integer: it is also the answer for void, _Bool and the floating
// kinds.
bool BasicKindIsSigned(int32_t kind) {
  switch (kind) {
    case CTYPE_CHAR:
    case CTYPE_SHORT:
    case CTYPE_INT:
    case CTYPE_LONG:
    case CTYPE_LONGLONG:
    case CTYPE_INT128:
      return true;
    default:
      return false;
  }
}

// Orders kinds for comparison. Signed and unsigned versions share a rank, long stays below long
// long even when their sizes match, and the floating kinds stand above all the integers. Void and
// unknown kinds give 0, the same as _Bool.
int32_t BasicKindRank(int32_t kind) {
  switch (kind) {
    case CTYPE_BOOL:
      return 0;
    case CTYPE_CHAR:
    case CTYPE_UCHAR:
      return 1;
    case CTYPE_SHORT:
    case CTYPE_USHORT:
      return 2;
    case CTYPE_INT:
    case CTYPE_UINT:
      return 3;
    case CTYPE_LONG:
    case CTYPE_ULONG:
      return 4;
    case CTYPE_LONGLONG:
    case CTYPE_ULONGLONG:
      return 5;
    case CTYPE_INT128:
    case CTYPE_UINT128:
      return 6;
    case CTYPE_FLOAT:
      return 7;
    case CTYPE_DOUBLE:
      return 8;
    case CTYPE_LONGDOUBLE:
      return 9;
    default:
      return 0;
  }
}

int32_t BasicKindSize(int32_t kind) {
  // Resolving first is why the long kinds have no case below. Void and unknown kinds give 0.
  switch (ArchResolveLongKind(kind)) {
    case CTYPE_BOOL:
    case CTYPE_CHAR:
    case CTYPE_UCHAR:
      return 1;
    case CTYPE_SHORT:
    case CTYPE_USHORT:
      return 2;
    case CTYPE_INT:
    case CTYPE_UINT:
    case CTYPE_FLOAT:
      return 4;
    case CTYPE_LONGLONG:
    case CTYPE_ULONGLONG:
    case CTYPE_DOUBLE:
      return 8;
    case CTYPE_INT128:
    case CTYPE_UINT128:
    case CTYPE_LONGDOUBLE:
      return 16;
    default:
      return 0;
  }
}

// Small kinds do not map to their own unsigned versions: int8 and int16 fall to the default and
// give unsigned int, the width they have after integer promotion. _Bool and the floating kinds
// come back unchanged.
int32_t BasicKindUnsigned(int32_t kind) {
  switch (kind) {
    case CTYPE_BOOL:
      return CTYPE_BOOL;
    case CTYPE_LONG:
    case CTYPE_ULONG:
      return CTYPE_ULONG;
    case CTYPE_LONGLONG:
    case CTYPE_ULONGLONG:
      return CTYPE_ULONGLONG;
    case CTYPE_INT128:
    case CTYPE_UINT128:
      return CTYPE_UINT128;
    case CTYPE_FLOAT:
    case CTYPE_DOUBLE:
    case CTYPE_LONGDOUBLE:
      return kind;
    default:
      return CTYPE_UINT;
  }
}
