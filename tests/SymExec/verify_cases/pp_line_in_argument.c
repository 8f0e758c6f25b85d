// expect: proved
// args: --arch 64 --endian little
/* __LINE__ from a macro body is the line of the use, also where the use is
   inside another macro's argument, and a call over several lines gives the
   line where it starts (the values of gcc -E). */
#define L() __LINE__
#define LL __LINE__
#define ID(a) a
#define ADD1(a) ((a) + 1)
#define F(x) __LINE__

int f(void)
  /*@ Require emp
      Ensure __return == 16 + 17 + 19 + 21 + 25 */
{
  int a = ID(L());
  int b = ADD1(LL) - 1;
  int c = ID(
    ID(L())
  );
  int d = F(
    0
  );
  int e = ID(
    __LINE__
  );
  return a + b + c + d + e;
}
