int clamp(int x, int lo, int hi)
  /*@ exact
      Require lo <= hi
      Ensure lo <= __return && __return <= hi */
  /*@ lower <= exact
      Require lo <= hi
      Ensure lo <= __return */
{
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}
