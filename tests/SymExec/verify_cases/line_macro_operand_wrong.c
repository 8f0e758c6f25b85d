// expect: failed
// args: --arch 64 --endian little
/* False twin of line_macro_operand: f claims one line less. */
#define L 200
#line L
int f()
  /*@ Require emp
      Ensure __return == 203 */
{
  return __LINE__;
}
