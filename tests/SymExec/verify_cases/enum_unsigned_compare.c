// expect: proved
/* An unsigned enum is never below 0, whatever int was stored in it. */
enum E { A, B };
int below(int x)
  /*@ Require x == -1
      Ensure __return == 0 */
{
  enum E e = x;
  int r = e < 0;
  return r;
}
