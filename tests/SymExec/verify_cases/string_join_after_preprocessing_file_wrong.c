// expect: failed
/* False twin of string_join_after_preprocessing: the NUL after the
   joined name counts, 46 bytes and not 45. */
#define S "abc"
#define ID(x) x
int after_file()
  /*@ Require emp
      Ensure __return == 45 */
{
  return sizeof(__FILE__ ":");
}
