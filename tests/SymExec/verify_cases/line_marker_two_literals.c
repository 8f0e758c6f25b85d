// expect: failed
// args: --arch 64 --endian little
/* A line marker's second string literal is an invalid flag to gcc. */
# 9 "ab" "cd"
int f()
  /*@ Require emp
      Ensure __return == 5 */
{
  return sizeof(__FILE__);
}
