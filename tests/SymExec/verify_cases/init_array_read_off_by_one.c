// expect: unproved
/* False twins of init_array_read: each result is off by one. The u == 0
   keeps a false claim from being refuted outright, so every function of the
   file is checked; none may be proved. */
int ints(int x)
  /*@ With u
      Require 0 <= x && x < 100
      Ensure __return == x + 1 || u == 0 */
{
  int a[4] = {x, 0, 0};
  return a[0] + a[3];
}

int chars()
  /*@ With u
      Require emp
      Ensure __return == 99 || u == 0 */
{
  char s[4] = "abc";
  return s[1];
}

struct box {
  int n;
  int a[3];
};

int record()
  /*@ With u
      Require emp
      Ensure __return == 8 || u == 0 */
{
  struct box b = {2, {3, 4, 5}};
  return b.n + b.a[2];
}
