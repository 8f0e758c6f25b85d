/* Swapping two cells through their pointers meets a postcondition that
   names the exchanged values; the twin claims the cells are unchanged. */
void swap(int *p, int *q)
  /*@ With a b
      Require *p == a && *q == b
      Ensure *p == b && *q == a */
{
  int t;
  t = *p;
  *p = *q;
  *q = t;
}

void swap_claims_unchanged(int *p, int *q)
  /*@ With a b
      Require *p == a && *q == b
      Ensure *p == a && *q == b */
{
  int t;
  t = *p;
  *p = *q;
  *q = t;
}
