// expect: unproved
/* False twin of ptr_swap: the Ensure keeps the old contents. */
void swap(int *p, int *q)
  /*@ With a b
      Require data_at(p, int, a) * data_at(q, int, b)
      Ensure data_at(p, int, a) * data_at(q, int, b) */
{
  int t = *p;
  *p = *q;
  *q = t;
}
