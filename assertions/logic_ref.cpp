// References of the locally nameless representation.
#include "assertions/logic_ref.h"

#include "common/diag.h"

#include <cstddef>

// Fills, compares and unwraps references that live in storage the caller provides. The
// constructors set both fields and hand the same pointer back, so a call can stand inside a larger
// expression. Comparison checks the kind before the value, so id 3 and index 3 differ, and the id
// getters stop the run on a reference that is not free.
LogicTypeRef *LogicTypeRefOfId(LogicTypeRef *ref, uint32_t id) {
  ref->kind = LOGIC_REF_FREE;
  ref->value = id;
  return ref;
}

LogicTypeRef *LogicTypeRefOfIndex(LogicTypeRef *ref, uint64_t index) {
  ref->kind = LOGIC_REF_BOUND;
  ref->value = index;
  return ref;
}

bool LogicTypeRefEqual(const LogicTypeRef *a, const LogicTypeRef *b) {
  if (a->kind != b->kind) return false;
  // Ids are 32 bits wide, so the upper half of value takes no part here, while indexes compare in
  // full.
  if (a->kind == LOGIC_REF_FREE) return static_cast<uint32_t>(a->value) == static_cast<uint32_t>(b->value);
  if (a->kind == LOGIC_REF_BOUND) return a->value == b->value;
  FatalInternalError("unknown type reference kind");
}

uint32_t LogicTypeRefId(const LogicTypeRef *ref) {
  if (ref->kind != LOGIC_REF_FREE) {
    FatalInternalError("bound type reference used where a free identity is required");
  }
  return static_cast<uint32_t>(ref->value);
}

LogicVarRef *LogicVarRefOfId(LogicVarRef *ref, uint32_t id) {
  ref->kind = LOGIC_REF_FREE;
  ref->value = id;
  return ref;
}

LogicVarRef *LogicVarRefOfIndex(LogicVarRef *ref, uint64_t index) {
  ref->kind = LOGIC_REF_BOUND;
  ref->value = index;
  return ref;
}

bool LogicVarRefEqual(const LogicVarRef *a, const LogicVarRef *b) {
  if (a->kind != b->kind) return false;
  if (a->kind == LOGIC_REF_FREE) return static_cast<uint32_t>(a->value) == static_cast<uint32_t>(b->value);
  return a->value == b->value;
}

uint32_t LogicVarRefId(const LogicVarRef *ref) {
  if (ref->kind != LOGIC_REF_FREE) {
    FatalInternalError("bound variable %zu reached an unscoped symbol lookup",
                       static_cast<size_t>(ref->value));
  }
  return static_cast<uint32_t>(ref->value);
}
