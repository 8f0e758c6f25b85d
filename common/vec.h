// Vec: a growable array of fixed-size elements stored by value.
//
// Elements are copied in and out byte-wise; the vector never looks inside
// them. Every access is checked against the length, and a failed check ends
// the process through FatalInternalError. A pointer returned by an accessor
// stays valid only until the next operation that may grow the vector.
#pragma once

#include <cstddef>

struct Vec {
  void *data;           // owned block of capacity * element_size bytes
  size_t length;        // elements in use
  size_t capacity;      // elements the block holds
  size_t element_size;  // bytes per element, never 0 once initialised
};

void vec_init(Vec *vec, size_t element_size);
size_t vec_length(const Vec *vec);
void vec_reserve(Vec *vec, size_t n);  // room for at least n elements
// Room for at least n elements; when it must grow, to exactly n.
void vec_reserve_exact(Vec *vec, size_t n);
// The capacity becomes the length; an empty vector gives its storage back.
void vec_shrink(Vec *vec);
void *vec_element_at(Vec *vec, size_t index);
void *vec_at(Vec *vec, size_t index);  // as vec_element_at
// The element may lie inside the vector's own storage.
void vec_push(Vec *vec, const void *element);
void vec_insert(Vec *vec, size_t index, const void *element);  // index 0..length
void vec_remove(Vec *vec, size_t index);  // the capacity stays
// Frees the storage; the element size stays, so the vector can be reused.
void vec_free(Vec *vec);
