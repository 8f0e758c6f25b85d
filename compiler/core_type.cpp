// Core kinds and types: immutable, shared by reference count.
//
// Equality and closedness recurse into the first child only and loop along
// the second, so the long right spines of curried types use no stack.
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/logic_type.h"

#include <cstdint>
#include <cstdlib>

namespace {
const char *const kPath = "compiler/logic_type";
}  // namespace

// The new kind carries one reference, which belongs to the caller. CoreKindNewArrow builds on this
// and overwrites the tag and both children.
CoreKind *CoreKindNewStar() {
  CoreKind *kind = static_cast<CoreKind *>(xmalloc(sizeof(CoreKind)));
  kind->references = 1;
  kind->tag = CORE_KIND_STAR;
  kind->from = nullptr;
  kind->to = nullptr;
  return kind;
}

// Takes over the caller's references to from and to without retaining them; a caller that still
// needs either one must retain it beforehand.
CoreKind *CoreKindNewArrow(CoreKind *from, CoreKind *to) {
  CoreKind *kind = CoreKindNewStar();
  kind->tag = CORE_KIND_ARROW;
  kind->from = from;
  kind->to = to;
  return kind;
}

CoreKind *CoreKindRetain(CoreKind *kind) {
  if (kind == nullptr) return nullptr;
  ORVO_CHECK_AT(kPath, kind->references != SIZE_MAX);
  kind->references++;
  return kind;
}

void CoreKindRelease(CoreKind *kind) {
  while (kind != nullptr) {
    ORVO_CHECK_AT(kPath, kind->references != 0);
    if (--kind->references != 0) return;
    // The second child is read before the free, because the node is gone afterwards. The loop then
    // drops the reference this node held on it, and stops at the first kind that somebody else
    // still holds.
    CoreKind *to = kind->tag == CORE_KIND_ARROW ? kind->to : nullptr;
    if (kind->tag == CORE_KIND_ARROW) CoreKindRelease(kind->from);
    free(kind);
    kind = to;
  }
}

uint32_t CoreKindTag(const CoreKind *kind) { return kind->tag; }
CoreKind *CoreKindArrowFrom(const CoreKind *kind) { return kind->from; }
CoreKind *CoreKindArrowTo(const CoreKind *kind) { return kind->to; }

bool CoreKindEqual(const CoreKind *a, const CoreKind *b) {
  for (;;) {
    // The pointer test settles shared kinds without a walk and also makes two nulls equal; past
    // the next line both are known to be non-null.
    if (a == b) return true;
    if (a == nullptr || b == nullptr || a->tag != b->tag) return false;
    if (a->tag == CORE_KIND_STAR) return true;
    if (a->tag != CORE_KIND_ARROW) return false;
    if (!CoreKindEqual(a->from, b->from)) return false;
    a = a->to;
    b = b->to;
  }
}

namespace {

// Returns a node with one reference for the caller and null children. The constructors then fill
// in the union member that belongs to the tag.
CoreType *NewCoreType(uint32_t tag) {
  CoreType *type = static_cast<CoreType *>(xmalloc(sizeof(CoreType)));
  type->references = 1;
  type->tag = tag;
  type->app.function = nullptr;
  type->app.argument = nullptr;
  return type;
}

bool HasChildren(const CoreType *type) {
  return type->tag == CORE_TYPE_APP || type->tag == CORE_TYPE_ARROW;
}

// The children of an application and of an arrow share their storage.
CoreType *First(const CoreType *type) { return type->app.function; }
CoreType *Second(const CoreType *type) { return type->app.argument; }

// Rebuilds a node of the same shape from new children and takes over both references. Any tag
// other than an application becomes an arrow, so callers test for these two tags first.
CoreType *NewNode(uint32_t tag, CoreType *first, CoreType *second) {
  return tag == CORE_TYPE_APP ? CoreTypeNewApp(first, second) : CoreTypeNewArrow(first, second);
}

// References to the built-in atypes (Z, Prop, FpSpec, ...) and to the first
// few type binders are most of the leaves there are, and types are
// immutable: each such leaf is made once and shared, not allocated per use.
// The tables hold one reference on each.
constexpr uint32_t kSharedFreeRefs = 128;
constexpr uint64_t kSharedBoundRefs = 8;
CoreType *shared_free_refs[kSharedFreeRefs];
CoreType *shared_bound_refs[kSharedBoundRefs];

}  // namespace

// The caller gets one reference whether the leaf is shared or not. On the first request for id 5
// the node starts with count 1 and the table's retain makes it 2; when the caller releases its
// own, 1 remains and the next request finds the same node. Ids from 128 up get a node of their own
// per call.
CoreType *CoreTypeNewFreeRef(uint32_t atype_id) {
  CoreType **shared = atype_id < kSharedFreeRefs ? &shared_free_refs[atype_id] : nullptr;
  if (shared != nullptr && *shared != nullptr) return CoreTypeRetain(*shared);
  CoreType *type = NewCoreType(CORE_TYPE_FREE_REF);
  type->free.id = atype_id;
  if (shared != nullptr) *shared = CoreTypeRetain(type);
  return type;
}

// Works as CoreTypeNewFreeRef does, with indices 0 to 7 shared and larger ones allocated per call.
CoreType *CoreTypeNewBoundRef(uint64_t index) {
  CoreType **shared = index < kSharedBoundRefs ? &shared_bound_refs[index] : nullptr;
  if (shared != nullptr && *shared != nullptr) return CoreTypeRetain(*shared);
  CoreType *type = NewCoreType(CORE_TYPE_BOUND_REF);
  type->bound.index = index;
  if (shared != nullptr) *shared = CoreTypeRetain(type);
  return type;
}

// Drops just the tables' own references: a leaf still used inside some type lives on until that
// type is released. The slots are set to null so that the next request makes a new leaf instead of
// returning a freed one.
void CoreTypeSharedReset() {
  for (CoreType *&type : shared_free_refs) {
    CoreTypeRelease(type);
    type = nullptr;
  }
  for (CoreType *&type : shared_bound_refs) {
    CoreTypeRelease(type);
    type = nullptr;
  }
}

// Both children must be non-null, and their references pass to the new node.
CoreType *CoreTypeNewApp(CoreType *function, CoreType *argument) {
  ORVO_CHECK_AT(kPath, function != NULL && argument != NULL);
  CoreType *type = NewCoreType(CORE_TYPE_APP);
  type->app.function = function;
  type->app.argument = argument;
  return type;
}

CoreType *CoreTypeNewArrow(CoreType *from, CoreType *to) {
  ORVO_CHECK_AT(kPath, from != NULL && to != NULL);
  CoreType *type = NewCoreType(CORE_TYPE_ARROW);
  type->arrow.from = from;
  type->arrow.to = to;
  return type;
}

CoreType *CoreTypeRetain(CoreType *type) {
  if (type == nullptr) return nullptr;
  ORVO_CHECK_AT(kPath, type->references != SIZE_MAX);
  type->references++;
  return type;
}

// Recurses into the first child and loops along the second, as CoreKindRelease does. A node with
// other holders stops the walk, so its children are left alone.
void CoreTypeRelease(CoreType *type) {
  while (type != nullptr) {
    ORVO_CHECK_AT(kPath, type->references != 0);
    if (--type->references != 0) return;
    CoreType *second = nullptr;
    if (HasChildren(type)) {
      CoreTypeRelease(First(type));
      second = Second(type);
    }
    free(type);
    type = second;
  }
}

bool CoreTypeEqual(const CoreType *a, const CoreType *b) {
  for (;;) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr || a->tag != b->tag) return false;
    switch (static_cast<CoreTypeNodeTag>(a->tag)) {
      case CORE_TYPE_FREE_REF:
        return a->free.id == b->free.id;
      case CORE_TYPE_BOUND_REF:
        return a->bound.index == b->bound.index;
      case CORE_TYPE_APP:
      case CORE_TYPE_ARROW:
        if (!CoreTypeEqual(First(a), First(b))) return false;
        a = Second(a);
        b = Second(b);
        continue;
    }
    return false;
  }
}

// Tells whether the bound indices in the type are all smaller than n; null counts as closed.
// Arrows and applications bind nothing, so n stays the same on the way down. Index 0 passes for n
// = 1 and fails for n = 0.
bool CoreTypeClosedBelow(const CoreType *type, uint64_t n) {
  for (;;) {
    if (type == nullptr) return true;
    switch (static_cast<CoreTypeNodeTag>(type->tag)) {
      case CORE_TYPE_FREE_REF:
        return true;
      case CORE_TYPE_BOUND_REF:
        return type->bound.index < n;
      case CORE_TYPE_APP:
      case CORE_TYPE_ARROW:
        if (!CoreTypeClosedBelow(First(type), n)) return false;
        type = Second(type);
        continue;
    }
    return false;
  }
}

bool CoreTypeIsLocallyClosed(const CoreType *type) { return CoreTypeClosedBelow(type, 0); }

// Compares the whole subtree with the pattern before descending, so the pattern may be a compound
// type and the outermost match wins. The replacement is not searched again. Nodes above the leaves
// are rebuilt even when nothing in them changed; unmatched leaves are shared. The arguments are
// borrowed and the result is a new reference.
CoreType *CoreTypeSubst(CoreType *type, const CoreType *pattern, CoreType *replacement) {
  if (CoreTypeEqual(type, pattern)) return CoreTypeRetain(replacement);
  ORVO_CHECK_AT(kPath, type != NULL);
  if (HasChildren(type)) {
    CoreType *first = CoreTypeSubst(First(type), pattern, replacement);
    CoreType *second = CoreTypeSubst(Second(type), pattern, replacement);
    return NewNode(type->tag, first, second);
  }
  return CoreTypeRetain(type);
}

// Turns a free reference to atype_id into the bound index. The index is not raised on the way
// down, since no node here introduces a binder. The input keeps its reference, so the caller
// releases both the old type and the result.
CoreType *CoreTypeClose(CoreType *type, uint32_t atype_id, uint64_t index) {
  if (type == nullptr) return nullptr;
  switch (static_cast<CoreTypeNodeTag>(type->tag)) {
    case CORE_TYPE_FREE_REF:
      if (type->free.id == atype_id) return CoreTypeNewBoundRef(index);
      return CoreTypeRetain(type);
    case CORE_TYPE_BOUND_REF:
      return CoreTypeRetain(type);
    case CORE_TYPE_APP:
    case CORE_TYPE_ARROW: {
      CoreType *first = CoreTypeClose(First(type), atype_id, index);
      CoreType *second = CoreTypeClose(Second(type), atype_id, index);
      return NewNode(type->tag, first, second);
    }
  }
  FatalInternalError("unknown core type node");
}

// The reverse of CoreTypeClose: the given bound index becomes the replacement, and other indices
// stay as they are without shifting. A replacement with loose indices of its own is refused,
// because they could be confused with those of the surrounding type. A null type returns before
// that test.
CoreType *CoreTypeOpen(CoreType *type, uint64_t index, CoreType *replacement) {
  if (type == nullptr) return nullptr;
  if (replacement == nullptr || !CoreTypeIsLocallyClosed(replacement)) {
    FatalInternalError("opening a core type requires a locally closed replacement");
  }
  switch (static_cast<CoreTypeNodeTag>(type->tag)) {
    case CORE_TYPE_FREE_REF:
      return CoreTypeRetain(type);
    case CORE_TYPE_BOUND_REF:
      return CoreTypeRetain(type->bound.index == index ? replacement : type);
    case CORE_TYPE_APP:
    case CORE_TYPE_ARROW: {
      CoreType *first = CoreTypeOpen(First(type), index, replacement);
      CoreType *second = CoreTypeOpen(Second(type), index, replacement);
      return NewNode(type->tag, first, second);
    }
  }
  FatalInternalError("unknown core type node");
}

uint32_t CoreTypeTag(const CoreType *type) {
  ORVO_CHECK_AT(kPath, type != NULL);
  return type->tag;
}

uint32_t CoreTypeFreeId(const CoreType *type) {
  ORVO_CHECK_AT(kPath, type != NULL && type->tag == CORE_TYPE_FREE_REF);
  return type->free.id;
}

uint64_t CoreTypeBoundIndex(const CoreType *type) {
  ORVO_CHECK_AT(kPath, type != NULL && type->tag == CORE_TYPE_BOUND_REF);
  return type->bound.index;
}

// The part returned here is borrowed from the node, as with the three accessors below: it stays
// valid while the node lives, and a caller that keeps it longer must retain it.
CoreType *CoreTypeAppFunction(const CoreType *type) {
  ORVO_CHECK_AT(kPath, type != NULL && type->tag == CORE_TYPE_APP);
  return type->app.function;
}

CoreType *CoreTypeAppArgument(const CoreType *type) {
  ORVO_CHECK_AT(kPath, type != NULL && type->tag == CORE_TYPE_APP);
  return type->app.argument;
}

CoreType *CoreTypeArrowFrom(const CoreType *type) {
  ORVO_CHECK_AT(kPath, type != NULL && type->tag == CORE_TYPE_ARROW);
  return type->arrow.from;
}

CoreType *CoreTypeArrowTo(const CoreType *type) {
  ORVO_CHECK_AT(kPath, type != NULL && type->tag == CORE_TYPE_ARROW);
  return type->arrow.to;
}
