// Logic types as written: construction, copy, equality, substitution,
// conversions to and from CoreType, and the two renderings of an Atype.
#include "assertions/poly_type.h"

#include "common/diag.h"
#include "common/list_scheme.h"
#include "common/memory.h"
#include "semantics/env.h"

#include <cstdarg>
#include <cstdlib>

namespace {

// Built-in atype ids that the constructors and renderings name.
const uint32_t kIdZ = 1;
const uint32_t kIdNat = 2;
const uint32_t kIdBool = 3;
// The list and product ids are recognised by the renderings only as the head of an application,
// with one and two arguments. Standing alone they are shown by their declared name.
const uint32_t kIdList = 4;
const uint32_t kIdProd = 5;
const uint32_t kIdProp = 6;
const uint32_t kIdAssertion = 7;
const uint32_t kIdFpSpec = 111;

// The head starts as free reference 0 and args as null. Each constructor then fills in the fields
// that its tag uses.
PolyType *NewPolyType(uint32_t tag) {
  PolyType *type = static_cast<PolyType *>(xmalloc(sizeof(PolyType)));
  type->tag = tag;
  type->head.kind = LOGIC_REF_FREE;
  type->head.value = 0;
  type->args = nullptr;
  return type;
}

CoreType *CoreTypeOfRef(const LogicTypeRef &ref) {
  // Every kind other than free is taken as bound. An index is passed on at full width, while an id
  // is narrowed to 32 bits.
  if (ref.kind != LOGIC_REF_FREE) return CoreTypeNewBoundRef(ref.value);
  return CoreTypeNewFreeRef(static_cast<uint32_t>(ref.value));
}

bool IsConstWithId(const Atype *type, uint32_t id) {
  // Follows the type before looking at its tag, so callers may pass a function position as stored.
  // Null and a constant without a declaration give false.
  type = AtypeFollow(type);
  return type != nullptr && type->tag == ATYPE_CONST && type->cn.decl != nullptr &&
         static_cast<uint32_t>(type->cn.decl->id) == id;
}

// AtypeMangledName can return null, and a null argument for %s is undefined in printf-style
// formatting.
const char *OrEmpty(const char *text) { return text != nullptr ? text : ""; }

// The format must contain exactly two %s, filled in the order a, b. The caller frees the result;
// both partial names are freed here, and free accepts null.
char *MangledPair(const char *format, const Atype *a, const Atype *b) {
  char *left = AtypeMangledName(a);
  char *right = AtypeMangledName(b);
  char *result = xformat(format, OrEmpty(left), OrEmpty(right));
  free(left);
  free(right);
  return result;
}

// Appends to one shared buffer in reading order. Null and a constant without a declaration add
// nothing, so a damaged part shows up as a gap.
void AppendUnicode(StrBuf *out, const Atype *type) {
  type = AtypeFollow(type);
  if (type == nullptr) return;
  switch (static_cast<AtypeTag>(type->tag)) {
    case ATYPE_CONST: {
      if (type->cn.decl == nullptr) return;
      switch (static_cast<uint32_t>(type->cn.decl->id)) {
        case kIdZ: StrBufAppend(out, "Z"); return;
        case kIdNat: StrBufAppend(out, "Nat"); return;
        case kIdBool: StrBufAppend(out, "Bool"); return;
        case kIdProp: StrBufAppend(out, "Prop"); return;
        case kIdAssertion: StrBufAppend(out, "Assertion"); return;
        case kIdFpSpec: StrBufAppend(out, "FpSpec"); return;
        default: StrBufAppend(out, type->cn.decl->name); return;
      }
    }
    case ATYPE_ARROW:
      // Arrows are bracketed at every level, so grouping needs no precedence rules: a list of
      // functions from Z to Z comes out as "[(Z → Z)]".
      StrBufAppend(out, "(");
      AppendUnicode(out, type->arrow.from);
      StrBufAppend(out, " → ");
      AppendUnicode(out, type->arrow.to);
      StrBufAppend(out, ")");
      return;
    case ATYPE_APP: {
      const Atype *function = AtypeFollow(type->app.function);
      if (IsConstWithId(function, kIdList)) {
        StrBufAppend(out, "[");
        AppendUnicode(out, type->app.argument);
        StrBufAppend(out, "]");
        return;
      }
      // A product is two nested applications, ((prod A) B): A is the argument of the inner one and
      // B of the outer one, giving "(A × B)". A product with one argument falls through to the
      // general form below.
      if (function != nullptr && function->tag == ATYPE_APP &&
          IsConstWithId(function->app.function, kIdProd)) {
        StrBufAppend(out, "(");
        AppendUnicode(out, function->app.argument);
        StrBufAppend(out, " × ");
        AppendUnicode(out, type->app.argument);
        StrBufAppend(out, ")");
        return;
      }
      StrBufAppend(out, "(");
      AppendUnicode(out, type->app.function);
      StrBufAppend(out, " ");
      AppendUnicode(out, type->app.argument);
      StrBufAppend(out, ")");
      return;
    }
    case ATYPE_QVAR:
      // The question mark tells a QVAR apart from a UVAR of the same name, which is written bare.
      StrBufAppendF(out, "?%s", OrEmpty(type->var.name));
      return;
    case ATYPE_UVAR:
      StrBufAppend(out, type->var.name);
      return;
    case ATYPE_BOUND:
      StrBufAppendF(out, "#%zu", static_cast<size_t>(type->bound.index));
      return;
  }
}

}  // namespace

// Does not return. Functions here that end in this call rely on that and have no return statement
// after it.
void PolyTypeFatal(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  exit(1);
}

// ---------------------------------------------------------------------------
// Construction

PolyType *PolyTypeApp(uint32_t id, PolyTypeList *args) {
  LogicTypeRef ref;
  // LogicTypeRefOfId fills the local ref and hands back a pointer to it. The reference is passed
  // on by value, so nothing points to the local once this returns.
  return PolyTypeNewAppOf(*LogicTypeRefOfId(&ref, id), args);
}

// The list is stored, not copied, and PolyTypeFree frees it with the type. One list must therefore
// not be given to two types.
PolyType *PolyTypeNewAppOf(LogicTypeRef ref, PolyTypeList *args) {
  PolyType *type = NewPolyType(POLY_TYPE_APP);
  type->head = ref;
  type->args = args;
  return type;
}

PolyType *PolyTypeNewRef(uint32_t id) {
  LogicTypeRef ref;
  return PolyTypeNewRefOf(*LogicTypeRefOfId(&ref, id));
}

// A REF and an APP with no arguments turn into the same CoreType, but PolyTypeEqual tells them
// apart by tag. Choose the form that the other side of a comparison uses.
PolyType *PolyTypeNewRefOf(LogicTypeRef ref) {
  PolyType *type = NewPolyType(POLY_TYPE_REF);
  type->head = ref;
  return type;
}

// Takes over both sides; PolyTypeFree on the arrow frees them.
PolyType *PolyTypeNewArrow(PolyType *from, PolyType *to) {
  PolyType *type = NewPolyType(POLY_TYPE_ARROW);
  type->arrow.from = from;
  type->arrow.to = to;
  return type;
}

PolyType *PolyTypeNewList(PolyType *element) {
  // The element moves into a fresh one-element list, so a list of Z is an APP with head id 4 and
  // the arguments [Z].
  return PolyTypeApp(kIdList, PolyTypeListAppend(element, PolyTypeListNew()));
}

// Primitives are built as applications with an empty argument list, not as REF. That is also the
// form PolyTypeFromCoreType gives for a bare head, so the two compare equal.
PolyType *PolyTypePrimitive(int32_t number) {
  switch (number) {
    case POLY_PRIM_NAT: return PolyTypeApp(kIdNat, PolyTypeListNew());
    case POLY_PRIM_Z: return PolyTypeApp(kIdZ, PolyTypeListNew());
    case POLY_PRIM_BOOL: return PolyTypeApp(kIdBool, PolyTypeListNew());
    case POLY_PRIM_PROP: return PolyTypeApp(kIdProp, PolyTypeListNew());
    case POLY_PRIM_ASSERTION: return PolyTypeApp(kIdAssertion, PolyTypeListNew());
    default: break;
  }
  PolyTypeFatal("PolyTypePrimitive: unknown primitive type %d", number);
}

PolyType *PolyTypeNewProp() { return PolyTypeApp(kIdProp, PolyTypeListNew()); }
PolyType *PolyTypeNewAssertion() { return PolyTypeApp(kIdAssertion, PolyTypeListNew()); }

// ---------------------------------------------------------------------------
// Tree operations

PolyType *PolyTypeDeepCopy(const PolyType *type) {
  if (type == nullptr) return nullptr;
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_REF:
      return PolyTypeNewRefOf(type->head);
    case POLY_TYPE_APP:
      // The arguments are copied too, so the result shares no nodes with the source and each can
      // be freed on its own.
      return PolyTypeNewAppOf(type->head, PolyTypeListDeepCopy(type->args));
    case POLY_TYPE_ARROW: {
      // Built in a statement of its own because C++ does not fix the order in which call arguments
      // are evaluated.
      PolyType *from = PolyTypeDeepCopy(type->arrow.from);
      return PolyTypeNewArrow(from, PolyTypeDeepCopy(type->arrow.to));
    }
  }
  PolyTypeFatal("PolyTypeDeepCopy: unknown poly type tag %d", static_cast<int>(type->tag));
}

void PolyTypeFree(PolyType *type) {
  if (type == nullptr) return;
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_REF:
      free(type);
      return;
    case POLY_TYPE_APP:
      // Children go first, since the pointers to them are read from the node that is freed last.
      PolyTypeListFree(type->args);
      free(type);
      return;
    case POLY_TYPE_ARROW:
      PolyTypeFree(type->arrow.from);
      PolyTypeFree(type->arrow.to);
      free(type);
      return;
  }
  PolyTypeFatal("PolyTypeFree: unknown poly type tag %d", static_cast<int>(type->tag));
}

// Compares structure, not identity. Two nulls are equal, null and non-null are not, and an unknown
// tag gives false instead of ending the program as the other tree operations do.
bool PolyTypeEqual(const PolyType *a, const PolyType *b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->tag != b->tag) return false;
  switch (static_cast<PolyTypeTag>(a->tag)) {
    case POLY_TYPE_ARROW:
      return PolyTypeEqual(a->arrow.from, b->arrow.from) && PolyTypeEqual(a->arrow.to, b->arrow.to);
    case POLY_TYPE_REF:
      return LogicTypeRefEqual(&a->head, &b->head);
    case POLY_TYPE_APP:
      return LogicTypeRefEqual(&a->head, &b->head) && PolyTypeListEqual(a->args, b->args);
  }
  return false;
}

// Consumes type and returns the tree to use in its place. With a null pattern or replacement the
// type comes back unchanged.
PolyType *PolyTypeSubst(PolyType *type, const PolyType *pattern, const PolyType *replacement) {
  if (type == nullptr || pattern == nullptr || replacement == nullptr) return type;
  // The whole type is tested before its parts, and an inserted copy is not searched again.
  // Replacing A by "list of A" therefore adds one layer and ends.
  if (PolyTypeEqual(type, pattern)) {
    // The matched tree is freed before the replacement is copied, so the replacement must not
    // point into type.
    PolyTypeFree(type);
    return PolyTypeDeepCopy(replacement);
  }
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_REF:
      return type;
    case POLY_TYPE_ARROW:
      type->arrow.from = PolyTypeSubst(type->arrow.from, pattern, replacement);
      type->arrow.to = PolyTypeSubst(type->arrow.to, pattern, replacement);
      return type;
    case POLY_TYPE_APP:
      // Only the arguments are searched. The head is not a PolyType of its own, so a REF pattern
      // does not match the head of an application that has arguments.
      PolyTypeListSubst(type->args, pattern, replacement);
      return type;
  }
  PolyTypeFatal("PolyTypeSubst: unknown poly type tag %d", static_cast<int>(type->tag));
}

CoreType *CoreTypeFromPolyType(const PolyType *type) {
  if (type == nullptr) return nullptr;
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_REF:
      return CoreTypeOfRef(type->head);
    case POLY_TYPE_APP: {
      CoreType *result = CoreTypeOfRef(type->head);
      if (type->args != nullptr) {
        // Arguments are applied from left to right, one application each: head F with [A, B]
        // becomes ((F A) B). A null or empty list leaves the bare head.
        for (const PolyTypeListNode *node = type->args->head; node != nullptr; node = node->next) {
          result = CoreTypeNewApp(result, CoreTypeFromPolyType(node->type));
        }
      }
      return result;
    }
    case POLY_TYPE_ARROW: {
      CoreType *from = CoreTypeFromPolyType(type->arrow.from);
      return CoreTypeNewArrow(from, CoreTypeFromPolyType(type->arrow.to));
    }
  }
  PolyTypeFatal("CoreTypeFromPolyType: unknown poly type tag %d", static_cast<int>(type->tag));
}

PolyType *PolyTypeFromCoreType(const CoreType *type) {
  if (type == nullptr) return nullptr;
  // Reverses CoreTypeFromPolyType except for one form: a bare reference comes back as an APP with
  // an empty list, even if it started as a REF.
  if (type->tag == CORE_TYPE_ARROW) {
    PolyType *from = PolyTypeFromCoreType(type->arrow.from);
    return PolyTypeNewArrow(from, PolyTypeFromCoreType(type->arrow.to));
  }
  // Down the spine to the head, then the arguments innermost (leftmost) first.
  const CoreType *head = type;
  int32_t depth = 0;
  while (head->tag == CORE_TYPE_APP) {
    head = head->app.function;
    depth++;
  }
  PolyTypeList *args = PolyTypeListNew();
  // The links lead only inward, so each argument is found by walking again from the top. For ((F
  // A) B) depth is 2: level 2 takes one step and appends A, level 1 takes none and appends B,
  // giving [A, B]. The cost grows with the square of the argument count.
  for (int32_t level = depth; level > 0; level--) {
    const CoreType *app = type;
    for (int32_t i = 1; i < level; i++) app = app->app.function;
    PolyTypeListAppend(PolyTypeFromCoreType(app->app.argument), args);
  }
  LogicTypeRef ref;
  // A PolyType head can hold just an id or an index, so an application whose function is, say, an
  // arrow has no counterpart and ends the program.
  if (head->tag == CORE_TYPE_FREE_REF) {
    LogicTypeRefOfId(&ref, head->free.id);
  } else if (head->tag == CORE_TYPE_BOUND_REF) {
    LogicTypeRefOfIndex(&ref, head->bound.index);
  } else {
    PolyTypeListFree(args);
    PolyTypeFatal("PolyType cannot represent a non-reference type head");
  }
  return PolyTypeNewAppOf(ref, args);
}

Atype *PolyTypeToAtype(const PolyType *type, SymbolEnv *env) {
  CoreType *core = CoreTypeFromPolyType(type);
  Atype *result = AtypeFromCoreType(core, env);
  // The CoreType is only a bridge between the two forms, and the reference made here is dropped
  // before returning.
  CoreTypeRelease(core);
  return result;
}

Atype *PolyTypeToAnnotType(const PolyType *type, SymbolEnv *env) {
  return PolyTypeToAtype(type, env);
}

PolyType *AnnotTypeToPolyType(Atype *type) {
  UnifyFailure report{};
  CoreType *core = AtypeFreeze(type, nullptr, 0, &report);
  // A foreign quantified variable is reported as a syntax error. Any other failure to freeze gives
  // null without a message, so callers must check the result.
  if (core == nullptr) {
    if (report.reason == UNIFY_FOREIGN_QVAR) {
      FatalSyntaxError("Unexpected quantified type variable in concrete type translation");
    }
    return nullptr;
  }
  PolyType *result = PolyTypeFromCoreType(core);
  CoreTypeRelease(core);
  return result;
}

// ---------------------------------------------------------------------------
// Lists

// The head/tail list scheme over owned PolyTypes.
template <>
struct list_scheme::Elements<PolyTypeListNode> {
  // Release frees the type that a node owns and Copy makes a deep copy of it, so a copied list can
  // be freed independently of its source.
  static void Release(PolyTypeListNode *node) { PolyTypeFree(node->type); }
  static void Copy(PolyTypeListNode *to, const PolyTypeListNode *from) {
    to->type = PolyTypeDeepCopy(from->type);
  }
};

namespace {

// The node takes over the type without copying it.
PolyTypeListNode *NewNode(PolyType *type) {
  PolyTypeListNode *node = list_scheme::NewNode<PolyTypeListNode>();
  node->type = type;
  return node;
}

}  // namespace

PolyTypeList *PolyTypeListNew() { return list_scheme::NewHeader<PolyTypeList>(); }

// Takes over the type. Use the returned list when the one passed in may be null;
// PolyTypeFromCoreType can drop the result because its list already has a header.
PolyTypeList *PolyTypeListAppend(PolyType *type, PolyTypeList *list) {
  return list_scheme::AppendNode(NewNode(type), list);
}

PolyTypeList *PolyTypeListPrepend(PolyType *type, PolyTypeList *list) {
  return list_scheme::PrependNode(NewNode(type), list);
}

// The elements of a come before those of b. ReplaceTypeReference depends on this order to keep the
// replacement's own arguments in front.
PolyTypeList *PolyTypeListConcat(PolyTypeList *a, PolyTypeList *b) {
  return list_scheme::Concat(a, b);
}

PolyTypeList *PolyTypeListDeepCopy(const PolyTypeList *list) { return list_scheme::Copy(list); }

void PolyTypeListFree(PolyTypeList *list) { list_scheme::Free(list); }

bool PolyTypeListEqual(const PolyTypeList *a, const PolyTypeList *b) {
  if (a == b) return true;
  // A null list and an empty one with a header are not equal, so two applications that differ just
  // in this way are unequal as well.
  if (a == nullptr || b == nullptr) return false;
  const PolyTypeListNode *x = a->head;
  const PolyTypeListNode *y = b->head;
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    if (!PolyTypeEqual(x->type, y->type)) return false;
  }
  // The loop stops at the end of the shorter list, so [A] and [A, B] agree on each pair compared
  // and are told apart here.
  return x == nullptr && y == nullptr;
}

void PolyTypeListSubst(PolyTypeList *list, const PolyType *pattern, const PolyType *replacement) {
  if (list == nullptr || pattern == nullptr || replacement == nullptr) return;
  for (PolyTypeListNode *node = list->head; node != nullptr; node = node->next) {
    // Substitution may free the element and return another tree, so the node must be given the
    // result.
    node->type = PolyTypeSubst(node->type, pattern, replacement);
  }
}

bool PolyTypeListIsEmpty(const PolyTypeList *list) { return list_scheme::IsEmpty(list); }

int32_t PolyTypeListLength(const PolyTypeList *list) { return list_scheme::Length(list); }

void PolyTypeListRemoveNode(PolyTypeList *list, PolyTypeListNode *node) {
  list_scheme::RemoveNode(list, node);
}

// NOTE: unlike the typed lists' PrependNode and AppendNode, pushing a null
// node onto a null list makes no header.
PolyTypeList *PolyTypeListPushNodeFront(PolyTypeListNode *node, PolyTypeList *list) {
  if (node == nullptr) return list;
  return list_scheme::PrependNode(node, list);
}

PolyTypeList *PolyTypeListPushNodeBack(PolyTypeListNode *node, PolyTypeList *list) {
  if (node == nullptr) return list;
  return list_scheme::AppendNode(node, list);
}

PolyTypeList *PolyTypeListReverse(PolyTypeList *list) { return list_scheme::Reverse(list); }

PolyTypeListNode *PolyTypeListNodeCopy(const PolyTypeListNode *node) {
  return list_scheme::NodeCopy(node);
}

void PolyTypeListNodeFree(PolyTypeListNode *node) { list_scheme::NodeFree(node); }

// ---------------------------------------------------------------------------
// Renderings of an Atype

char *AtypeMangledName(const Atype *type) {
  // The result is a string that the caller frees. It is null for a null type, a constant without a
  // declaration or an unknown tag.
  type = AtypeFollow(type);
  if (type == nullptr) return nullptr;
  switch (static_cast<AtypeTag>(type->tag)) {
    case ATYPE_CONST: {
      if (type->cn.decl == nullptr) return nullptr;
      switch (static_cast<uint32_t>(type->cn.decl->id)) {
        case kIdZ: return xstrdup("Z");
        case kIdNat: return xstrdup("nat");
        case kIdBool: return xstrdup("bool");
        case kIdProp: return xstrdup("Prop");
        case kIdAssertion: return xstrdup("Assertion");
        case kIdFpSpec: return xstrdup("FpSpec");
        default: return xstrdup(type->cn.decl->name);
      }
    }
    case ATYPE_ARROW:
      // Names are built in prefix form without brackets or spaces: an arrow from Z to nat gives
      // "_Imply_Z_nat".
      return MangledPair("_Imply_%s_%s", type->arrow.from, type->arrow.to);
    case ATYPE_APP: {
      const Atype *function = AtypeFollow(type->app.function);
      // Lists and products are tested before the general case, which would otherwise take them as
      // "_App_" names. A list of Z gives "_List_Z", and a product of Z and nat gives
      // "_Prod_Z_nat".
      if (IsConstWithId(function, kIdList)) {
        char *argument = AtypeMangledName(type->app.argument);
        char *result = xformat("_List_%s", OrEmpty(argument));
        free(argument);
        return result;
      }
      if (function != nullptr && function->tag == ATYPE_APP &&
          IsConstWithId(function->app.function, kIdProd)) {
        return MangledPair("_Prod_%s_%s", function->app.argument, type->app.argument);
      }
      return MangledPair("_App_%s_%s", type->app.function, type->app.argument);
    }
    case ATYPE_QVAR:
    case ATYPE_UVAR:
      // Both kinds of variable give their bare name, so a QVAR and a UVAR with the same name
      // cannot be told apart here, unlike in AppendUnicode.
      return xstrdup(type->var.name);
    case ATYPE_BOUND:
      return xformat("#%zu", static_cast<size_t>(type->bound.index));
  }
  return nullptr;
}

// The text is completed in a buffer and written with one call. No newline is added, so it can be
// placed inside a longer message.
void AtypePrintUnicode(FILE *out, const Atype *type) {
  StrBuf text = StrBufNew();
  AppendUnicode(&text, type);
  fputs(StrBufCStr(&text), out);
  StrBufFree(&text);
}

void AtypePrintUnicodeStdout(const Atype *type) { AtypePrintUnicode(stdout, type); }
