/* x@pre, and a marked Assert referenced by a later one. */
int twice(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x + 2 */
{
  x = x + 1;
  /*@ Assert x == x@pre + 1 && 0 <= x@pre && x@pre < 100 @mark one */
  x = x + 1;
  /*@ Assert x == x@one + 1 && x == x@pre + 2 */
  return x;
}

int twice_wrong(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x + 2 */
{
  x = x + 1;
  /*@ Assert x == x@pre + 1 && 0 <= x@pre && x@pre < 100 @mark one */
  x = x + 1;
  /*@ Assert x == x@one + 2 */
  return x;
}
