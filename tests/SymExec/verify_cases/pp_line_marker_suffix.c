// expect: failed
// args: --arch 64 --endian little
/* A line marker's number is a digit sequence; gcc refuses "20u". */
int f(void)
  /*@ Require emp
      Ensure __return == 20 */
{
# 20u "f.c"
  return __LINE__;
}
