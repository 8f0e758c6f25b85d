/* Full assertions replace the state and are not partial steps: every piece
   is skipped and the entry states show for each specification. */
int skip(int x)
  /*@ low Require x > 0 Ensure __return == x */
  /*@ high Require x > 10 Ensure __return == x */
{
  /*@ Assert x > 0 */
  x = x + 0;
  return x;
}

/* No specification: nothing runs. */
int plain(int y) { return y; }
