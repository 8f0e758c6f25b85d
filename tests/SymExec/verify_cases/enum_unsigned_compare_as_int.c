// expect: failed
/* False twin of enum_unsigned_compare: e < 0 as if the enum were signed. */
enum E { A, B };
int below(int x)
  /*@ Require x == -1
      Ensure __return == 1 */
{
  enum E e = x;
  int r = e < 0;
  return r;
}
