// expect: failed
// args: --arch 64 --endian little
/* gcc refuses _Pragma of two string literals. */
_Pragma("fo" "o")
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
