// expect: unproved
/* The else step breaks the invariant (s + 3 may exceed 2 * (i + 1)); the
   then step keeps it and is proved all the same: every report and proof
   file names the same step proved and the same one manual. */
int f(int n)
  /*@ Require 0 <= n && n <= 100
      Ensure 0 <= __return */
{
  int i = 0;
  int s = 0;
  /*@ Inv Assert 0 <= i && i <= n && n == n@pre && n <= 100 && 0 <= s && s <= 2 * i */
  while (i < n) {
    if (i < 5) {
      s = s + 1;
    } else {
      s = s + 3;
    }
    i = i + 1;
  }
  return s;
}
