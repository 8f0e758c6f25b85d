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

SourceLocation *LocNew(const char *file, int32_t line, int32_t column) {
  auto *loc = static_cast<SourceLocation *>(malloc(sizeof(SourceLocation)));
  if (loc == nullptr) return nullptr;
  loc->file = InternFileName(file);
  loc->line = line;
  loc->column = column;
  return loc;
}

SourceLocation *LocCopy(const SourceLocation *loc) {
  if (loc == nullptr) return nullptr;
  return LocNew(loc->file, loc->line, loc->column);
}

SourceLocation *LocCurrent() { return CopyCurrentLocation(); }

void LocFree(SourceLocation *loc) { SourceLocationFree(loc); }

}  // namespace parse_tree_alloc
