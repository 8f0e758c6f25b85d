// expect: failed
// args: --arch 64 --endian little
/* False twin of pp_line_in_argument: a body used inside an argument gives
   the line of its #define. */
#define L() __LINE__
#define LL __LINE__
#define ID(a) a
#define ADD1(a) ((a) + 1)
#define F(x) __LINE__

int f(void)
  /*@ Require emp
      Ensure __return == 5 + 6 + 5 + 21 + 25 */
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
