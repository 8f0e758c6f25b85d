/* Every case of a Destruct goes through the annotation checks. */
int f(int a)
  /*@ Require a > 0
      Ensure __return == a */
{
  /*@ Destruct with p : a > 0; q : b > 0 */
  return a;
}
