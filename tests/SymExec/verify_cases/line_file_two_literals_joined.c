// expect: failed
// args: --arch 64 --endian little
/* False twin of line_file_two_literals: the size of the two literals
   joined, "abcd". */
#line 5 "a" "bcd"
int f()
  /*@ Require emp
      Ensure __return == 5 */
{
  return sizeof(__FILE__);
}
