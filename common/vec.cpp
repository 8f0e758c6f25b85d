// Vec. Checks report their line numbers, which tests compare: keep the layout.
#include "common/vec.h"
#include <cstdint>
#include <cstring>
#include "common/diag.h"
#include "common/memory.h"

void vec_init(Vec *vec, size_t element_size) {
  ORVO_CHECK_AT("common/vec", element_size != 0);
  *vec = Vec{nullptr, 0, 0, element_size};
}

// Doubles from the current capacity (1 when empty); near the top of size_t it
// takes n exactly instead of doubling past the largest representable count.
void vec_reserve(Vec *vec, size_t n) {
  ORVO_CHECK_AT("common/vec", vec->element_size != 0);
  if (vec->capacity >= n) return;
  const size_t maximum = SIZE_MAX / vec->element_size;  // largest count whose bytes fit
  const size_t capacity = n;
  ORVO_CHECK_AT("common/vec", capacity <= maximum);
  size_t grown = vec->capacity == 0 ? 1 : vec->capacity;
  while (grown < capacity) grown = grown > maximum / 2 ? capacity : grown * 2;
  vec->data = xrealloc(vec->data, grown * vec->element_size);
  vec->capacity = grown;
}

size_t vec_length(const Vec *vec) { return vec->length; }

// Both accessors check the index; each reports its own line, so a failed
// check tells which one was called. vec_remove shares the first one's check.
// The pointer is valid until the next operation that may grow the vector.

void *vec_element_at(Vec *vec, size_t index) {
  ORVO_CHECK_AT("common/vec", index < vec->length);
  return static_cast<char *>(vec->data) + index * vec->element_size;
}

void *vec_at(Vec *vec, size_t index) {
  ORVO_CHECK_AT("common/vec", index < vec->length);
  return static_cast<char *>(vec->data) + index * vec->element_size;
}

void vec_push(Vec *vec, const void *element) {
  ORVO_CHECK_AT("common/vec", element != NULL && vec->length != SIZE_MAX);
  // An element of the vector's own storage moves when the block is
  // reallocated: keep its offset and re-base it afterwards.
  const uintptr_t start = reinterpret_cast<uintptr_t>(vec->data);
  const uintptr_t at = reinterpret_cast<uintptr_t>(element);
  const size_t used = vec->length * vec->element_size;
  const bool inside = vec->data != nullptr && at >= start && at - start < used;
  const size_t offset = inside ? at - start : 0;
  if (inside) {
    ORVO_CHECK_AT("common/vec", offset % vec->element_size == 0);
  }
  vec_reserve(vec, vec->length + 1);
  if (inside) element = static_cast<char *>(vec->data) + offset;
  memcpy(static_cast<char *>(vec->data) + used, element, vec->element_size);
  vec->length++;
}

// As vec_push; an own element at or after index is read from its moved place.
void vec_insert(Vec *vec, size_t index, const void *element) {
  ORVO_CHECK_AT("common/vec", index <= vec->length && element != NULL && vec->length != SIZE_MAX);
  const uintptr_t start = reinterpret_cast<uintptr_t>(vec->data);
  const uintptr_t at = reinterpret_cast<uintptr_t>(element);
  const size_t used = vec->length * vec->element_size;
  const bool inside = vec->data != nullptr && at >= start && at - start < used;
  const size_t offset = inside ? at - start : 0;
  if (inside) {
    ORVO_CHECK_AT("common/vec", offset % vec->element_size == 0);
  }
  vec_reserve(vec, vec->length + 1);
  char *data = static_cast<char *>(vec->data);
  const size_t pos = index * vec->element_size;
  memmove(data + pos + vec->element_size, data + pos, used - pos);
  if (inside) element = data + offset + (offset >= pos ? vec->element_size : 0);
  memcpy(data + pos, element, vec->element_size);
  vec->length++;
}

void vec_remove(Vec *vec, size_t index) {
  char *at = static_cast<char *>(vec_element_at(vec, index));
  memmove(at, at + vec->element_size, (vec->length - index - 1) * vec->element_size);
  vec->length--;
}

void vec_free(Vec *vec) {
  xrealloc(vec->data, 0);  // frees the block
  *vec = Vec{nullptr, 0, 0, vec->element_size};
}

// For storage that is filled once and then kept: no doubling slack.
void vec_reserve_exact(Vec *vec, size_t n) {
  ORVO_CHECK_AT("common/vec", vec->element_size != 0 && n <= SIZE_MAX / vec->element_size);
  if (vec->capacity >= n) return;
  vec->data = xrealloc(vec->data, n * vec->element_size);
  vec->capacity = n;
}

void vec_shrink(Vec *vec) {
  if (vec->capacity == vec->length) return;
  if (vec->length == 0) {
    vec_free(vec);
    return;
  }
  vec->data = xrealloc(vec->data, vec->length * vec->element_size);
  vec->capacity = vec->length;
}
