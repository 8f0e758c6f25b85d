// expect: failed
/* The value of a reading with primes, "::" and a name cut at '$'. */
#define Q'a'
#ifdef Q
#define R1 1
#else
#define R1 0
#endif

#define A 1
#ifdef A::B
#define R2 1
#else
#define R2 0
#endif

#define HAVE$X 1
#ifdef HAVE
#define R3 1
#else
#define R3 0
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return R1 * 100 + R2 * 10 + R3;
}
