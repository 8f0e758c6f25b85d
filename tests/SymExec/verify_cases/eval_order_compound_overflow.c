// expect: unproved
/* False twin of eval_order_compound: the callee stores INT_MAX, so the
   addition after the call overflows (reading the left operand before the
   call would give 0 + 1 and no overflow); the Ensure asks nothing else. */
int saturate(int *c)
  /*@ With v
      Require data_at(c, int, v)
      Ensure __return == 1 && data_at(c, int, 2147483647) */;

void through_pointer(int *p)
  /*@ Require data_at(p, int, 0)
      Ensure exists w, data_at(p, int, w) */
{
  *p += saturate(p);
}
