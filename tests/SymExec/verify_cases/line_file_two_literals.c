// expect: proved
// args: --arch 64 --endian little
/* #line takes one string literal: the file name is "a", two bytes with its
   null, and gcc warns of the extra tokens. */
#line 5 "a" "bcd"
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
  return sizeof(__FILE__);
}
