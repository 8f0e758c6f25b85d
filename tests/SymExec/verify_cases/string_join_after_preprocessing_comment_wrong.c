// expect: failed
/* False twin of string_join_after_preprocessing:
   the comment leaves both pieces: four bytes, not two. */
#define S "abc"
#define ID(x) x
int across_comment()
  /*@ Require emp
      Ensure __return == 2 */
{
  return sizeof("x" /* c */ "ab");
}
