// expect: failed
// args: --arch 64 --endian little
/* False twin of file_line_escape: f claims the name escaped twice. */
#line 6 "a\\b"
int f()
  /*@ Require emp
      Ensure __return == 5 */
{
  return sizeof(__FILE__);
}
