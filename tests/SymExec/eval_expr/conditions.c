/* The conditions of if, while, for and switch are evaluated against the
   current states, which they leave unchanged; assignments stay skipped. */
int conditions(int x)
  /*@ Require 0 <= x && x < 10
      Ensure emp */
{
  if (x < 3) {
    x = 1;
  }
  while (x > 20) {
    x = x - 1;
  }
  for (; x != 5;) {
    x = 5;
  }
  switch (x + 1) {
    default:
      x = 2;
  }
  return (_Bool) x;
}
