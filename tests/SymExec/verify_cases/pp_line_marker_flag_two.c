// expect: failed
// args: --arch 64 --endian little
/* gcc ignores a line marker with flag 2 that returns to no file a flag 1
   left (the return stays on line 10); applied, f would be proved. */
int f(void)
  /*@ Require emp
      Ensure __return == 40 */
{
# 40 "pp_line_marker_flag_two.c" 2
  return __LINE__;
}
