// expect: failed
// args: --arch 64 --endian little
/* gcc refuses a use of a poisoned name. */
#pragma GCC poison pz
int f(int pz)
  /*@ Require emp
      Ensure __return == pz */
{
  return pz;
}
