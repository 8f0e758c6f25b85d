// expect: proved
// args: --arch 64
/* An enum without negative enumerators has type unsigned int (as gcc and
   clang give it on x86-64): -1 stored in it reads back as 4294967295. */
enum E { A, B };
long widen(int x)
  /*@ Require x == -1
      Ensure __return == 4294967295 */
{
  enum E e = x;
  long r = e;
  return r;
}
