/* The ring buffer. Indices wrap with the counter helpers. */
#include "ring.h"
#include "counter.h"

int ring_init(struct ring *r, byte *storage, int capacity)
  /*@ Require 0 < capacity
      Ensure __return == 0 */
{
  r->data = storage;
  r->capacity = capacity;
  r->head = 0;
  r->size = 0;
  return 0;
}

int ring_put(struct ring *r, byte value)
  /*@ room
      Require 0 <= r->size && r->size < r->capacity
      Ensure __return == 1 */
{
  int tail = (r->head + r->size) % r->capacity;
  r->data[tail] = value;
  r->size = r->size + 1;
  return 1;
}

int ring_get(struct ring *r, byte *out)
  /*@ Require 0 < r->size && r->size <= r->capacity
      Ensure __return == 1 */
{
  *out = r->data[r->head];
  r->head = counter_next(r->head, r->capacity);
  if (r->head == r->capacity) {
    r->head = counter_reset(r->capacity);
  }
  r->size = r->size - 1;
  return 1;
}
