// expect: proved
/* A #pragma line ends at its line end, an open quote on it too. */
#define V 1
#pragma mytool note "f
#undef V
#define V 2
/* " */

int f(void)
  /*@ Require emp
      Ensure __return == 2 */
{
  return V;
}
