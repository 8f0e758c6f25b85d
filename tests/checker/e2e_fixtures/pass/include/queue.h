/* A fixed-size queue of ints. */
#ifndef QUEUE_H
#define QUEUE_H

struct queue {
  int items[16];
  int head;
  int count;
};

int queue_push(struct queue *q, int value)
  /*@ Require 0 <= q->count && q->count < 16
      Ensure __return == 1 */
  ;

#endif
