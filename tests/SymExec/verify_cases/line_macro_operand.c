// expect: proved
// args: --arch 64 --endian little
/* #line whose operand is a macro: the line is expanded, as gcc does. */
#define L 200
#line L
int f()
  /*@ Require emp
      Ensure __return == 204 */
{
  return __LINE__;
}
