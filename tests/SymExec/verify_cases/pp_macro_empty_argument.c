// expect: proved
// args: --arch 64 --endian little
/* An empty argument is an argument: G() of a one-parameter macro, with
   blanks or a comment between the parentheses, or passed on by another
   macro, substitutes nothing for a (gcc returns 4 for each). */
#define G(a) 4 a
#define H(b) G(b)

int f(void)
  /*@ Require emp
      Ensure __return == 16 */
{
  return G() + G( ) + G(/* */) + H();
}
