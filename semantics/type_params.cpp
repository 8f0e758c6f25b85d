// Type-parameter lists of logic declarations.
#include <cstdlib>

#include "common/memory.h"
#include "compiler/logic_type.h"
#include "semantics/ctype.h"

// Builds, frees and copies linked lists of logic types. A cell takes over the Atype it is given
// and TypeParamListFree gives it up again, which is why a copy retains each type first.
TypeParamList *TypeParamListCons(Atype *type, TypeParamList *rest) {
  TypeParamList *cell = static_cast<TypeParamList *>(xmalloc(sizeof(TypeParamList)));
  cell->type = type;
  cell->next = rest;
  return cell;
}

void TypeParamListFree(TypeParamList *list) {
  while (list != nullptr) {
    TypeParamList *next = list->next;
    AtypeFree(list->type);
    free(list);
    list = next;
  }
}

TypeParamList *TypeParamListDeepCopy(const TypeParamList *list) {
  TypeParamList *head = nullptr;
  // tail addresses the link to fill next, so the copy keeps the order without walking the list
  // again.
  TypeParamList **tail = &head;
  for (; list != nullptr; list = list->next) {
    *tail = TypeParamListCons(AtypeRetain(list->type), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}
