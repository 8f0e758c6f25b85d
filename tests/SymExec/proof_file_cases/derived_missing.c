/* A derivation from a specification the function does not have: the Lean
   files stop with the message naming both. */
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
