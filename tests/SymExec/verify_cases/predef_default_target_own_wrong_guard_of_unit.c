// expect: failed
/* False twin: f_guard_of_unit claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_guard_of_unit()
  /*@ Require emp
      Ensure __return == 2 */
{
#ifndef OWN_GUARD_H
#define OWN_GUARD_H
#endif
#ifdef OWN_GUARD_H
  return 1;
#else
  return 2;
#endif
}
