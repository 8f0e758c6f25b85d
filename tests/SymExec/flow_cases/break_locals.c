/* A break out of two nested blocks, each with a local of its own: both
   locals lose their storage before the branch reaches the loop's exit. */
int first(int n)
  /*@ Require 0 <= n && n < 100
      Ensure __return == 0 */
{
  int r = 0;
  /*@ Inv Assert r == 0 && 0 <= n && n < 100 */
  while (1) {
    int a = 1;
    {
      int b = 2;
      if (a < b) {
        break;
      }
    }
  }
  return r;
}

int first_wrong(int n)
  /*@ Require 0 <= n && n < 100
      Ensure __return == 1 */
{
  int r = 0;
  /*@ Inv Assert r == 0 && 0 <= n && n < 100 */
  while (1) {
    int a = 1;
    {
      int b = 2;
      if (a < b) {
        break;
      }
    }
  }
  return r;
}
