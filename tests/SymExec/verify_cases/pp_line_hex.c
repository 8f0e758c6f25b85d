// expect: failed
// args: --arch 64 --endian little
/* gcc refuses a line number that is not a digit sequence; read as
   hexadecimal, the return would stand on line 16 and f be proved. */
int f(void)
  /*@ Require emp
      Ensure __return == 16 */
{
#line 0x10
  return __LINE__;
}
