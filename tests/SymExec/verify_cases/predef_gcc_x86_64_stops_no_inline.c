// expect: failed
// args: --arch 64 --endian little
/* Whether gcc optimises decides the name, and how the file is compiled
   is unknown: testing it stops under every target. */
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef __NO_INLINE__
  return 1;
#else
  return 2;
#endif
}
