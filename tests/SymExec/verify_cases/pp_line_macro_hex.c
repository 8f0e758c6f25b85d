// expect: failed
// args: --arch 64 --endian little
/* A macro's number after #line keeps no spelling: only decimal digits are
   taken (gcc refuses this one); read as hexadecimal, f would be proved. */
#define L 0x10
int f(void)
  /*@ Require emp
      Ensure __return == 16 */
{
#line L
  return __LINE__;
}
