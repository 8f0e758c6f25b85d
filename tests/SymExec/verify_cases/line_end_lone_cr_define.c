// expect: proved
/* A lone carriage return ends the comment before #define V 4. */
// note#define V 4
#ifndef V
#define V 1
#endif
int f(void)
  /*@ Require emp
      Ensure __return == 4 */
{
  return V;
}
