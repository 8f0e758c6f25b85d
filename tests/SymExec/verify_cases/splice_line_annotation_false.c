// expect: failed
/* False twin of splice_line_annotation. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 1 */
{
  //@ Assert x == \
  2
  return x;
}
