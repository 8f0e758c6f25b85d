// expect: failed
/* An annotation between a function-like macro's name and its "(": the
   compiler drops it and reads the call G(1). */
#define G(a) a

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return G /*@ x */ (1);
}
