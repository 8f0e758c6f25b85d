/* Copies bytes through a ring: a small user of the ring module. */
#include "ring.h"

static int copy_through(struct ring *r, const byte *in, byte *out, int n)
  /*@ Require 0 <= n && n <= 8
      Ensure __return == n */
{
  int i;
  for (i = 0; i < n; i++) {
    byte b;
    ring_put(r, in[i]);
    ring_get(r, &b);
    out[i] = b;
  }
  return n;
}

int echo(const byte *in, byte *out, int n)
  /*@ Require 0 <= n && n <= 8
      Ensure __return == n */
{
  byte storage[8];
  struct ring r;
  ring_init(&r, storage, 8);
  return copy_through(&r, in, out, n);
}
