// expect: failed
/* gcc refuses `defined` after #undef as after #define. */
#undef defined

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
