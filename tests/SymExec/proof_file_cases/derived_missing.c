// expect: failed
/* A derivation from a base the function lacks stops with both names. */
int clamp(int x, int lo, int hi)
  /*@ exact
      Require lo <= hi && lo <= x && x <= hi
      Ensure __return == x */
  /*@ lower <= nowhere
      Require lo <= hi && lo <= x && x <= hi
      Ensure lo <= __return */
{
  return x;
}
