// Interim stand-ins for the counted C types and type-parameter lists until the
// symbol-environment module builds; weak, so nothing else notices them.
#include <cstdlib>

#include "compiler/logic_type.h"
#include "semantics/ctype.h"

// The zeroed memory leaves `references` at 0, so a holder must raise the count before CTypeRelease
// may be called.
__attribute__((weak)) CType *CTypeBasic(CTypeBasicKind kind) {
  auto *type = static_cast<CType *>(calloc(1, sizeof(CType)));
  type->tag = CTYPE_BASIC;
  type->basic.kind = kind;
  return type;
}

// Null is ignored; releasing a type whose count is already 0 aborts.
__attribute__((weak)) void CTypeRelease(CType *type) {
  if (type == nullptr) return;
  if (type->references <= 0) abort();
  if (--type->references == 0) free(type);
}

// Takes over the caller's reference to `type` without raising the count; TypeParamListFree gives
// it back.
__attribute__((weak)) TypeParamList *TypeParamListCons(Atype *type, TypeParamList *rest) {
  auto *cell = static_cast<TypeParamList *>(calloc(1, sizeof(TypeParamList)));
  cell->type = type;
  cell->next = rest;
  return cell;
}

__attribute__((weak)) void TypeParamListFree(TypeParamList *list) {
  while (list != nullptr) {
    TypeParamList *next = list->next;
    AtypeRelease(list->type);
    free(list);
    list = next;
  }
}

// Copies the cells but shares the types, taking one more reference for each. `tail` points at the
// link to fill next, which keeps the order.
__attribute__((weak)) TypeParamList *TypeParamListDeepCopy(const TypeParamList *list) {
  TypeParamList *head = nullptr;
  TypeParamList **tail = &head;
  for (; list != nullptr; list = list->next) {
    *tail = TypeParamListCons(AtypeRetain(list->type), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

#include "semantics/env.h"

__attribute__((weak)) atype *EnvFindAtypeById(int32_t, SymbolEnv *) { return nullptr; }
