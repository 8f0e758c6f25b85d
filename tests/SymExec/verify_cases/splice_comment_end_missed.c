// expect: failed
/* False twin of splice_comment_end. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 2 */
{
  /* note *\
/ return x;
  /* */ return 2;
}
