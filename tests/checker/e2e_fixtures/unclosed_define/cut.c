int one(int x)
  /*@ Require x == 1
      Ensure __return == 1 */
{
  return x;
}
#define G(a