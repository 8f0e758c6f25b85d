// expect: proved
/* Two data_at cells exchanged through pointers. */
void swap(int *p, int *q)
  /*@ With a b
      Require data_at(p, int, a) * data_at(q, int, b)
      Ensure data_at(p, int, b) * data_at(q, int, a) */
{
  int t = *p;
  *p = *q;
  *q = t;
}
