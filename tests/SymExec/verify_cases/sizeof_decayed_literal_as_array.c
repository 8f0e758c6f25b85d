// expect: failed
// args: --arch 64 --endian little
/* False twin of sizeof_decayed_literal: "1" + 1 is a char *, 8 bytes under
   LP64, not 4 (the pointer of ILP32) nor the literal's 2. */
int f(void)
  /*@ Require emp
      Ensure __return == 4 */
{
  return sizeof("1" + 1);
}
