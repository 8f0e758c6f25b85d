// expect: proved
/* Directive names are C's identifiers: "Q'a'" defines Q, "A::B" tests A,
   "HAVE$X" is one name. */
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
      Ensure __return == 110 */
{
  return R1 * 100 + R2 * 10 + R3;
}
