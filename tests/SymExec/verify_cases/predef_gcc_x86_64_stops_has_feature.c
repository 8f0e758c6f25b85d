// expect: failed
// args: --arch 64 --endian little
/* Tested: an operator only clang takes as defined. gcc on x86-64 Linux does not predefine
   it, but the file may be meant for one that does, so the test stops. */
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
#ifdef __has_feature
  return 1;
#else
  return 2;
#endif
}
