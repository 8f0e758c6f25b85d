// expect: failed
// args: --arch 64 --endian little
/* Tested: the 32-bit x86 target's name. gcc on x86-64 Linux does not predefine
   it, but the file may be meant for one that does, so the test stops. */
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
#ifdef __i386__
  return 1;
#else
  return 2;
#endif
}
