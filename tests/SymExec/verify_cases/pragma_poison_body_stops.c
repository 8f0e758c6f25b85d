// expect: failed
// args: --arch 64 --endian little
/* A macro body written after the poison holds the name: gcc refuses it. */
#pragma GCC poison pz
#define USE pz
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
