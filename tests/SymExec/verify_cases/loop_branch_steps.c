// expect: proved
/* A loop whose body branches: the invariant is kept by each branch's step,
   and each step is an obligation of its own. */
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
      s = s + 2;
    }
    i = i + 1;
  }
  return s;
}
