// expect: failed
// args: --arch 64 --endian little
/* GCC optimize("fast-math") defines __FAST_MATH__ in gcc; the front end stops. */
#pragma GCC optimize("fast-math")
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
#ifdef __FAST_MATH__
  return 1;
#else
  return 2;
#endif
}
