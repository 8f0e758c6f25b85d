// expect: failed
/* A name with a byte outside ASCII stops the run where the compiler may
   read it otherwise. */
#define Aé 1
#ifdef A
#define R 1
#else
#define R 2
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return R;
}
