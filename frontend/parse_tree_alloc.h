// Allocation helpers shared by the parse-tree modules (not for other folders).
//
// Records die with "Failure in malloc." when memory runs out; locations are
// best effort and come back null instead, because a node without a location
// is still a usable node.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "common/diag.h"

namespace parse_tree_alloc {

void *AllocRecord(size_t size);

template <typename T>
T *NewRecord() {
  return static_cast<T *>(AllocRecord(sizeof(T)));
}

char *DupName(const char *s);  // null gives null

SourceLocation *LocNew(const char *file, int32_t line, int32_t column);  // null on failure
SourceLocation *LocCopy(const SourceLocation *loc);                      // null gives null
SourceLocation *LocCurrent();                                            // CopyCurrentLocation
void LocFree(SourceLocation *loc);

}  // namespace parse_tree_alloc
