// expect: proved
// args: --arch 64 --endian little
/* A line number with a leading zero is decimal for gcc: the return stands
   on line 10. */
int f(void)
  /*@ Require emp
      Ensure __return == 10 */
{
#line 010
  return __LINE__;
}
