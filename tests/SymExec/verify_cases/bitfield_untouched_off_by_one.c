// expect: unproved
/* False twin of bitfield_untouched: the result is one less than claimed. */
struct M { int a; unsigned int f : 3; };
int geta(struct M *p)
  /*@ Require 0 <= p->a && p->a < 100
      Ensure __return == p->a + 2 && p->a == p@pre->a */
{
  return p->a + 1;
}
