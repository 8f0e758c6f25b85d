// expect: failed
// args: --arch 64 --endian little
/* False twin of pp_line_octal: line 8, the number read as octal. */
int f(void)
  /*@ Require emp
      Ensure __return == 8 */
{
#line 010
  return __LINE__;
}
