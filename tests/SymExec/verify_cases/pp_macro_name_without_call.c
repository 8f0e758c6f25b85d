// expect: proved
// args: --arch 64 --endian little
/* A function-like macro's name without "(" after it is no call: V stays the
   variable (gcc returns 5). */
int f(void)
  /*@ Require emp
      Ensure __return == 5 */
{
  int V = 5;
#define V(...) 1
  return V;
}
