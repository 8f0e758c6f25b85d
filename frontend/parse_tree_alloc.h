// Allocation helpers shared by the parse-tree modules (not for other folders).
//
// Records die with "Failure in malloc." when memory runs out. Locations
// (SourceLocationNew and friends in common/diag) are best effort and come
// back null instead, because a node without a location is still a usable node.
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

}  // namespace parse_tree_alloc
