/* A ring buffer of bytes over caller-provided storage. The contracts here are
   the ones the implementation in ring.c must cover. */
#ifndef RING_H
#define RING_H

typedef unsigned char byte;

struct ring {
  byte *data;
  int capacity;
  int head;
  int size;
};

int ring_init(struct ring *r, byte *storage, int capacity)
  /*@ Require 0 < capacity
      Ensure __return == 0 */
  ;

int ring_put(struct ring *r, byte value)
  /*@ room
      Require 0 <= r->size && r->size < r->capacity
      Ensure __return == 1 */
  /*@ any <= room
      Require 0 <= r->size && r->size < r->capacity
      Ensure 0 <= __return && __return <= 1 */
  ;

int ring_get(struct ring *r, byte *out)
  /*@ Require 0 < r->size && r->size <= r->capacity
      Ensure __return == 1 */
  ;

#endif
