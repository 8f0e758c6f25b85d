/* Signed sums carry their range witness whatever the Require says; an
   unsigned sum keeps its wrapper only where the state does not bound it. */
int add_bounded(int x, int y)
  /*@ Require 0 <= x && x <= 10 && 0 <= y && y <= 10
      Ensure __return == x + y */
{
  return x + y;
}

int add_free(int x, int y)
  /*@ Require emp
      Ensure __return == x + y */
{
  return x + y;
}

unsigned int inc_bounded(unsigned int x)
  /*@ Require 0 <= x && x <= 100
      Ensure __return == x + 1 */
{
  return x + 1;
}

unsigned int inc_free(unsigned int x)
  /*@ Require 0 <= x
      Ensure emp */
{
  return x + 1;
}
