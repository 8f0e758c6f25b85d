/* Two specifications: the entry state holds the Require branches of both,
   in order, each with its specification's name; each return state is
   checked against its own specification. */
void pick(int x, int *p)
  /*@ low Require x > 0 && *p == x Ensure *p == x */
  /*@ high With v Require x > 10 && *p == v || x < -10 && *p == v Ensure *p == v */
{
}
