/* Three entry states against a partial assertion of two branches: the
   count check stops before any solve. */
void count(int x)
  /*@ Require x < 0 || x > 0 || x == 0
      Ensure emp */
{
  /*@ x < 0 || x >= 0 */
  return;
}
