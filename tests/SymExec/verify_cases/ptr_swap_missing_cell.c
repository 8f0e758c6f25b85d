// expect: failed
/* False twin of ptr_swap: the Require lacks the cell of q, so reading *q
   has no permission. */
void swap(int *p, int *q)
  /*@ With a b
      Require data_at(p, int, a)
      Ensure data_at(p, int, b) * data_at(q, int, a) */
{
  int t = *p;
  *p = *q;
  *q = t;
}
