// expect: failed
/* False twin of splice_line_comment: the line after the backslash is
   comment, not code. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 2 */
{
  // note \
  return 2;
  return x;
}
