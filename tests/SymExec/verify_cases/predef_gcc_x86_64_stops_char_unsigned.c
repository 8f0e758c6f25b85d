// expect: failed
// args: --arch 64 --endian little
/* Tested: a name the targets with unsigned char predefine. gcc on x86-64 Linux does not predefine
   it, but the file may be meant for one that does, so the test stops. */
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifndef __CHAR_UNSIGNED__
  return 1;
#else
  return 2;
#endif
}
