// expect: proved
// args: --arch 64 --endian little
/* The #line file name a\b, written with an escape: __FILE__ is "a\\b",
   four bytes with its null, as gcc gives it. */
#line 6 "a\\b"
int f()
  /*@ Require emp
      Ensure __return == 4 */
{
  return sizeof(__FILE__);
}
