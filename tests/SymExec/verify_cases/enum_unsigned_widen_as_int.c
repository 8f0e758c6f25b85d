// expect: failed
// args: --arch 64
/* False twin of enum_unsigned_widen: the enum read as a signed int. */
enum E { A, B };
long widen(int x)
  /*@ Require x == -1
      Ensure __return == -1 */
{
  enum E e = x;
  long r = e;
  return r;
}
