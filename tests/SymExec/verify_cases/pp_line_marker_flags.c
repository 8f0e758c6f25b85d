// expect: proved
// args: --arch 64 --endian little
/* Line markers with flags as gcc -E writes them: entering a file (1), a
   system header (3), and returning (2) by name. */
int f(void)
  /*@ Require emp
      Ensure __return == 41 */
{
# 1 "sys.h" 1 3
# 1 "inner.h" 1
# 5 "sys.h" 2
# 40 "pp_line_marker_flags.c" 2
  return __LINE__ + 1;
}
