// expect: proved
/* Adjacent string literals are one literal after preprocessing, whatever
   made them adjacent: a macro, a comment, __FILE__, macro calls. */
#define S "abc"
#define ID(x) x
int from_macro()
  /*@ Require emp
      Ensure __return == 5 */
{
  return sizeof(S "d");
}
int across_comment()
  /*@ Require emp
      Ensure __return == 4 */
{
  return sizeof("x" /* c */ "ab");
}
int after_file()
  /*@ Require emp
      Ensure __return == 35 */
{
  return sizeof(__FILE__ ":");
}
int from_calls()
  /*@ Require emp
      Ensure __return == 4 */
{
  return sizeof(ID("s") ID("ab"));
}
