// expect: failed
/* False twin of char_high_preprocessor: '\xff' + 2 read as 257 elements. */
int size(void)
  /*@ Require emp
      Ensure __return == 1028 */
{
  int a['\xff' + 2];
  return sizeof a;
}
