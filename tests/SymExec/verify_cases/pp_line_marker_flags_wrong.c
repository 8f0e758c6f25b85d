// expect: failed
// args: --arch 64 --endian little
/* False twin of pp_line_marker_flags: one line too many. */
int f(void)
  /*@ Require emp
      Ensure __return == 42 */
{
# 1 "sys.h" 1 3
# 1 "inner.h" 1
# 5 "sys.h" 2
# 40 "pp_line_marker_flags_wrong.c" 2
  return __LINE__ + 1;
}
