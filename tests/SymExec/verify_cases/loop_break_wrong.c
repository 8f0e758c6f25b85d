// expect: unproved
/* False twin of loop_break: the loop may stop before five. */
int stop_at_five(int n)
  /*@ Require 0 <= n && n < 100
      Ensure 5 <= __return && __return <= n */
{
  int i = 0;
  /*@ Inv Assert 0 <= i && i <= n && n == n@pre && n < 100 */
  while (i < n) {
    if (i == 5) {
      break;
    }
    i = i + 1;
  }
  return i;
}
