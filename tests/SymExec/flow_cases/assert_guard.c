/* An Assert before a loop without invariant marks the arriving branch
   matched, and it stays matched round the loop: the walk stops the loop at
   its third arrival instead of running forever. */
void guarded(int n)
  /*@ Require 0 <= n && n < 100
      Ensure emp */
{
  int i = 0;
  /*@ Assert 0 <= i && i <= n */
  while (i < n) {
    i = i + 1;
  }
}
