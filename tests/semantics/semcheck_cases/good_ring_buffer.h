/* A ring of ints with indexes that wrap at RING_SIZE; equal indexes mean empty, so one slot stays
   unused. */
#define RING_SIZE 8

struct ring {
  unsigned int head;
  unsigned int tail;
  int data[RING_SIZE];
};

int ring_empty(struct ring *r) { return r->head == r->tail; }

int ring_put(struct ring *r, int v) {
  unsigned int next = (r->tail + 1) % RING_SIZE;
  /* With head 0 and tail 7, next is 0: seven stored values already make the ring full. */
  if (next == r->head) return 0;
  r->data[r->tail] = v;
  r->tail = next;
  return 1;
}

int ring_get(struct ring *r, int *out) {
  if (ring_empty(r)) {
    return 0;
  }
  *out = r->data[r->head];
  r->head = (r->head + 1) % RING_SIZE;
  return 1;
}

int ring_classify(struct ring *r) {
  switch (r->tail - r->head) {
    case 0:
      return 0;
    case 1:
    case 2:
      break;
    default:
      return 2;
  }
  return 1;
}
