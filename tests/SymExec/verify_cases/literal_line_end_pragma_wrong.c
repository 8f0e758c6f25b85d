// expect: failed
/* The contract that holds when the pragma's quote hides the lines after. */
#define V 1
#pragma mytool note "f
#undef V
#define V 2
/* " */

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return V;
}
