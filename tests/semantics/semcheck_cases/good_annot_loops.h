/* Loop invariants of while, for and do-while loops: an invariant written
   before its loop is checked with the loop's head, once per specification. */
int sum(int n)
  /*@ With m
      Require n == m && 0 <= m && m < 100
      Ensure __return == m */
{
  int i = 0;
  /*@ Inv 0 <= i && i <= m */
  while (i < n) {
    i++;
  }
  /*@ Inv Assert 0 <= i */
  for (i = 0; i < n; i++) {
  }
  do {
    i--;
  } /*@ Inv i <= m */ while (i > 0);
  return n;
}

int plain(int n) {
  int i = 0;
  /*@ Inv 0 <= i */
  while (i < n) {
    i++;
  }
  return i;
}
