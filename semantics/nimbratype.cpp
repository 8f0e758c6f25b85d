// Nimbratype: construction, copy, release, equality, sizes and lists.
#include "semantics/nimbratype.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/list_scheme.h"
#include "common/memory.h"
#include "common/settings.h"

namespace {

Nimbratype *NewNimbratype(NimbratypeTag tag) {
  Nimbratype *type = static_cast<Nimbratype *>(xmalloc(sizeof(Nimbratype)));
  // Clears the payload so that fields a constructor does not set read as null or 0. The tag is
  // stored afterwards, or it would be wiped.
  memset(type, 0, sizeof(Nimbratype));
  type->t = tag;
  return type;
}

Nimbratype *NewInteger(NimbratypeTag tag, int32_t is_unsigned) {
  Nimbratype *type = NewNimbratype(tag);
  type->is_unsigned = is_unsigned;
  return type;
}

// Structs, unions and enums are held by id alone, so copying or freeing such a type does not touch
// its definition.
Nimbratype *NewById(NimbratypeTag tag, int32_t id) {
  Nimbratype *type = NewNimbratype(tag);
  type->id = id;
  return type;
}

// A null list matches only another null list, not an empty one. Otherwise parameters are compared
// pairwise in order, and a difference in length shows as one cursor left over: one parameter
// against two ends with y still set.
bool ParamListsMatch(const NimbratypeList *a, const NimbratypeList *b, bool compatible) {
  if (a == nullptr || b == nullptr) return a == b;
  const NimbratypeListNode *x = a->head;
  const NimbratypeListNode *y = b->head;
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    bool same =
        compatible ? NimbratypeCompatible(x->data, y->data) : NimbratypeEqual(x->data, y->data);
    if (!same) return false;
  }
  return x == nullptr && y == nullptr;
}

// One recursion serves both modes; compatibility departs from equality only at pointers, and the
// mode is handed down through arrays and functions. A null type matches only null.
bool Walk(const Nimbratype *a, const Nimbratype *b, bool compatible) {
  if (a == nullptr || b == nullptr) return a == b;
  // The range test makes an unknown tag unequal even to itself, and relies on NT_VOID and NT_ENUM
  // being the first and last tags.
  if (a->t != b->t || a->t > NT_ENUM || a->t < NT_VOID) return false;
  switch (a->t) {
    case NT_VOID:
    case NT_BOOL:
    case NT_FLOAT:
    case NT_DOUBLE:
    case NT_LONGDOUBLE:
      return true;
    case NT_INT8:
    case NT_INT16:
    case NT_INT32:
    case NT_INT64:
    case NT_INT128:
      // The flags are compared as plain integers, so two different nonzero values count as
      // different types.
      return a->is_unsigned == b->is_unsigned;
    case NT_POINTER:
      // Two missing pointees are equal in exact mode, but in compatible mode a missing pointee
      // matches nothing.
      if (!compatible) return Walk(a->pointee, b->pointee, false);
      if (a->pointee == nullptr || b->pointee == nullptr) return false;
      // A void pointee matches whatever the other side points to, at inner levels too: int ** and
      // void ** agree because the walk reaches int * against void *.
      if (a->pointee->t == NT_VOID || b->pointee->t == NT_VOID) return true;
      return Walk(a->pointee, b->pointee, true);
    case NT_ARRAY:
      // The length counts in both modes, so int[2] and int[3] are not even compatible.
      return a->array.length == b->array.length &&
             Walk(a->array.element, b->array.element, compatible);
    case NT_FUNCTION:
      return Walk(a->function.result, b->function.result, compatible) &&
             ParamListsMatch(a->function.params, b->function.params, compatible);
    case NT_STRUCT:
    case NT_UNION:
    case NT_ENUM:
      // Tags are already known to be equal, so a struct and a union with the same id never meet
      // here.
      return a->id == b->id;
  }
  return false;
}

}  // namespace

Nimbratype *NimbratypeVoid() { return NewNimbratype(NT_VOID); }
Nimbratype *NimbratypeBool() { return NewNimbratype(NT_BOOL); }
Nimbratype *NimbratypeInt8(int32_t is_unsigned) { return NewInteger(NT_INT8, is_unsigned); }
Nimbratype *NimbratypeInt16(int32_t is_unsigned) { return NewInteger(NT_INT16, is_unsigned); }
Nimbratype *NimbratypeInt(int32_t is_unsigned) { return NewInteger(NT_INT32, is_unsigned); }
Nimbratype *NimbratypeInt64(int32_t is_unsigned) { return NewInteger(NT_INT64, is_unsigned); }
Nimbratype *NimbratypeInt128(int32_t is_unsigned) { return NewInteger(NT_INT128, is_unsigned); }
Nimbratype *NimbratypeFloat() { return NewNimbratype(NT_FLOAT); }
Nimbratype *NimbratypeDouble() { return NewNimbratype(NT_DOUBLE); }
Nimbratype *NimbratypeLongDouble() { return NewNimbratype(NT_LONGDOUBLE); }
Nimbratype *NimbratypeStruct(int32_t id) { return NewById(NT_STRUCT, id); }
Nimbratype *NimbratypeUnion(int32_t id) { return NewById(NT_UNION, id); }
Nimbratype *NimbratypeEnum(int32_t id) { return NewById(NT_ENUM, id); }

// Takes over pointee, which NimbratypeFree later releases along with the pointer.
Nimbratype *NimbratypePointer(Nimbratype *pointee) {
  if (pointee == nullptr) FatalSymexecError("Pointer type requires a pointee type");
  Nimbratype *type = NewNimbratype(NT_POINTER);
  type->pointee = pointee;
  return type;
}

// Takes over element, also when it fails: a negative length frees it before the error. A length of
// 0 is accepted.
Nimbratype *NimbratypeArray(Nimbratype *element, int32_t length) {
  if (length < 0) {
    NimbratypeFree(element);
    FatalSymexecError("NimbratypeArray: negative array length %d", length);
  }
  Nimbratype *type = NewNimbratype(NT_ARRAY);
  type->array.element = element;
  type->array.length = length;
  return type;
}

// Takes over both arguments. A null result is stored as given, and copying, freeing and comparing
// cope with it.
Nimbratype *NimbratypeFunction(Nimbratype *result, NimbratypeList *params) {
  Nimbratype *type = NewNimbratype(NT_FUNCTION);
  type->function.result = result;
  type->function.params = params;
  return type;
}

// The copy shares no node with the original, so each can be freed on its own. Null copies to null.
Nimbratype *NimbratypeDeepCopy(const Nimbratype *type) {
  if (type == nullptr) return nullptr;
  switch (type->t) {
    case NT_VOID:
    case NT_BOOL:
    case NT_FLOAT:
    case NT_DOUBLE:
    case NT_LONGDOUBLE:
      return NewNimbratype(type->t);
    case NT_INT8:
    case NT_INT16:
    case NT_INT32:
    case NT_INT64:
    case NT_INT128:
      return NewInteger(type->t, type->is_unsigned);
    case NT_POINTER:
      if (type->pointee == nullptr) FatalSymexecError("Pointer type requires a pointee type");
      return NimbratypePointer(NimbratypeDeepCopy(type->pointee));
    case NT_ARRAY:
      return NimbratypeArray(NimbratypeDeepCopy(type->array.element), type->array.length);
    case NT_FUNCTION:
      return NimbratypeFunction(NimbratypeDeepCopy(type->function.result),
                                NimbratypeListCopy(type->function.params));
    case NT_STRUCT:
    case NT_UNION:
    case NT_ENUM:
      return NewById(type->t, type->id);
  }
  FatalSymexecError("NimbratypeDeepCopy: unknown type tag %d", type->t);
}

// Frees the tree from the leaves up, since a node holds the pointers to its children. Every node
// therefore needs exactly one owner; a subtree placed in two types would be freed twice.
void NimbratypeFree(Nimbratype *type) {
  if (type == nullptr) return;
  switch (type->t) {
    case NT_VOID:
    case NT_BOOL:
    case NT_INT8:
    case NT_INT16:
    case NT_INT32:
    case NT_INT64:
    case NT_INT128:
    case NT_FLOAT:
    case NT_DOUBLE:
    case NT_LONGDOUBLE:
    case NT_STRUCT:
    case NT_UNION:
    case NT_ENUM:
      free(type);
      return;
    case NT_POINTER:
      NimbratypeFree(type->pointee);
      free(type);
      return;
    case NT_ARRAY:
      NimbratypeFree(type->array.element);
      free(type);
      return;
    case NT_FUNCTION:
      NimbratypeFree(type->function.result);
      NimbratypeListFree(type->function.params);
      free(type);
      return;
  }
  // The tag alone tells which children a node has, so an unknown one stops the run instead of
  // freeing the node.
  FatalSymexecError("NimbratypeFree: unknown type tag %d", type->t);
}

bool NimbratypeEqual(const Nimbratype *a, const Nimbratype *b) { return Walk(a, b, false); }
// This relation is symmetric but not transitive: int * and float * each match void *, yet not each
// other.
bool NimbratypeCompatible(const Nimbratype *a, const Nimbratype *b) { return Walk(a, b, true); }

bool NimbratypeIsPointer(const Nimbratype *type) {
  return type != nullptr && type->t == NT_POINTER;
}

// Depends on the order of the tags: bool counts as integral and enum does not, and a tag added
// between NT_BOOL and NT_INT128 would count as well.
bool NimbratypeIsIntegral(const Nimbratype *type) {
  return type != nullptr && type->t >= NT_BOOL && type->t <= NT_INT128;
}

bool NimbratypeIsRecord(const Nimbratype *type) {
  return type != nullptr && (type->t == NT_STRUCT || type->t == NT_UNION);
}

Nimbratype *GetPointedType(Nimbratype *type) {
  if (type == nullptr) FatalSymexecError("GetPointedType: NULL type");
  if (type->t != NT_POINTER) FatalSymexecError("GetPointedType: not a pointer");
  // The pointee still belongs to the pointer type, so a caller that wants to keep it longer needs
  // a deep copy.
  return type->pointee;
}

// Peels array layers in a loop, collecting their lengths in factor, until another type supplies
// the unit size. The result covers the entire array: int32[2][3] takes factor through 1, 2, 6 and
// returns 6 * 4 = 24.
int32_t GetInnerTypeSize(const Nimbratype *type) {
  // Array lengths multiply in 64 bits; a product beyond the 32-bit range is
  // reported rather than wrapped.
  int64_t factor = 1;
  for (;;) {
    if (type == nullptr) FatalSymexecError("GetInnerTypeSize: NULL type");
    int64_t unit = 0;
    switch (type->t) {
      case NT_VOID:
      case NT_BOOL:
      case NT_INT8:
        unit = 1;
        break;
      case NT_INT16:
        unit = 2;
        break;
      case NT_INT32:
      case NT_FLOAT:
        unit = 4;
        break;
      case NT_INT64:
      case NT_DOUBLE:
        unit = 8;
        break;
      case NT_INT128:
      case NT_LONGDOUBLE:
        unit = 16;
        break;
      case NT_POINTER:
        // Depends on the architecture setting, so sizes of pointer arrays do too.
        unit = ArchPointerSize();
        break;
      case NT_ARRAY:
        if (type->array.length < 0) {
          FatalSymexecError("GetInnerTypeSize: negative array length %d", type->array.length);
        }
        // The product cannot overflow: factor is at most INT32_MAX here and so is the length,
        // which keeps it below 2^62. A length of 0 makes the final size 0, but the element type is
        // still walked and must have a size.
        factor *= type->array.length;
        if (factor > INT32_MAX) {
          FatalSymexecError("GetInnerTypeSize: array size exceeds %d bytes", INT32_MAX);
        }
        type = type->array.element;
        continue;
      case NT_FUNCTION:
        // This and the next three cases are fatal inside arrays as well, since an array loops back
        // with its element type.
        FatalSymexecError("GetInnerTypeSize: function type has no object size");
      case NT_STRUCT:
        FatalSymexecError("GetInnerTypeSize: struct type size is not available here");
      case NT_UNION:
        FatalSymexecError("GetInnerTypeSize: union type size is not available here");
      case NT_ENUM:
        FatalSymexecError("GetInnerTypeSize: enum type size is not available here");
      default:
        FatalSymexecError("GetInnerTypeSize: unknown type tag %d", type->t);
    }
    int64_t size = factor * unit;
    // The element count may fit while the bytes do not: 600000000 int32 elements pass the check on
    // factor, but their 2400000000 bytes exceed 2147483647.
    if (size > INT32_MAX) {
      FatalSymexecError("GetInnerTypeSize: array size exceeds %d bytes", INT32_MAX);
    }
    return static_cast<int32_t>(size);
  }
}

// ---- NimbratypeList -------------------------------------------------------

// The head/tail list scheme over owned Nimbratypes.
template <>
struct list_scheme::Elements<NimbratypeListNode> {
  // Gives up only the type held by the node, not the node itself.
  static void Release(NimbratypeListNode *node) { NimbratypeFree(node->data); }
  static void Copy(NimbratypeListNode *to, const NimbratypeListNode *from) {
    // A deep copy lets both lists own their types, so either can be freed first.
    to->data = NimbratypeDeepCopy(from->data);
  }
};

namespace {
NimbratypeListNode *NewNode(Nimbratype *type) {
  NimbratypeListNode *node = list_scheme::NewNode<NimbratypeListNode>();
  // The node takes over the type without copying it.
  node->data = type;
  return node;
}
}  // namespace

// Must stay below the Elements specialization: C++ requires a specialization to be declared before
// the first use that would instantiate the template.
ORVO_LIST_SCHEME_FUNCTIONS(NimbratypeList, NimbratypeListNode)

NimbratypeList *NimbratypeListPrepend(Nimbratype *type, NimbratypeList *list) {
  // Callers must go on with the returned list. The type now belongs to it, so the same Nimbratype
  // may not be put in a second list or added twice.
  return list_scheme::PrependNode(NewNode(type), list);
}

NimbratypeList *NimbratypeListAppend(Nimbratype *type, NimbratypeList *list) {
  return list_scheme::AppendNode(NewNode(type), list);
}
