// expect: proved
/* Objects named like functions of the file. The proof files give function k
   the address &("k"), so k's parameter k is &("k#2"); j's parameter other,
   which hides function other, is &("other#2"); the local m of m is
   &("m#2"). */
void need(int v, int w)
  /*@ Require v >= w
      Ensure emp */;

int other(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x */
{
  return x;
}

int k(int k)
  /*@ Require 0 <= k && k < 100
      Ensure __return == k + 1 */
{
  k = k + 1;
  need(k, 1);
  return k;
}

int j(int other)
  /*@ Require 0 <= other && other < 100
      Ensure __return == other + 1 */
{
  other = other + 1;
  need(other, 1);
  return other;
}

int m(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x + 1 */
{
  int m = x + 1;
  need(m, 1);
  return m;
}
