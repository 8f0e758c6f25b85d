// expect: failed
// args: --arch 64 --endian little
/* A _Pragma inside a macro argument stops with a message naming the form. */
#define ID(x) x
#define X 1
ID(_Pragma("push_macro(\"X\")"))
#undef X
#define X 2
#pragma pop_macro("X")
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
  return X;
}
