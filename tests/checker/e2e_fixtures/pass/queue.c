#include "include/queue.h"

int queue_push(struct queue *q, int value)
  /*@ Require 0 <= q->count && q->count < 16
      Ensure __return == 1 */
{
  q->items[(q->head + q->count) % 16] = value;
  q->count = q->count + 1;
  return 1;
}
