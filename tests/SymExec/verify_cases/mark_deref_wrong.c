// expect: unproved
/* The false twin of mark_deref: the later Assert claims one more than the
   cell holds. */
void bump_twice(int *p)
  /*@ With v
      Require 0 <= v && v < 100 && data_at(p, int, v)
      Ensure data_at(p, int, v + 2) */
{
  int i = 0;
  *p = *p + 1;
  /*@ Assert i == 0 && p == p@pre && 0 <= v && v < 100 && *p == v + 1 + i @mark one */
  *p = *p + 1;
  /*@ Assert i == 0 && p == p@pre && *p == (*p)@one + 2 */
}
