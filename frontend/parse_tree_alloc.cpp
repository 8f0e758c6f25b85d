/*
 * Hands out zero-filled records and duplicated strings from the C heap, which their owners return
 * with free; running out of memory is fatal.
 */
#include "frontend/parse_tree_alloc.h"

#include <cstring>

namespace parse_tree_alloc {

void *AllocRecord(size_t size) {
  void *p = calloc(1, size);
  if (p == nullptr) FatalInternalError("Failure in malloc.");
  return p;
}

char *DupName(const char *s) {
  if (s == nullptr) return nullptr;
  char *copy = strdup(s);
  if (copy == nullptr) FatalInternalError("Failure in malloc.");
  return copy;
}

}  // namespace parse_tree_alloc
