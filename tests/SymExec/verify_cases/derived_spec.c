// expect: unproved
// expect --full-auto: unproved
/* A written derivation is never solved by this system: the function's
   body is proved but the derivation stays unproved. */
int clamp(int x, int lo, int hi)
  /*@ exact
      Require lo <= hi && lo <= x && x <= hi
      Ensure __return == x */
  /*@ lower <= exact
      Require lo <= hi && lo <= x && x <= hi
      Ensure lo <= __return */
{
  return x;
}
