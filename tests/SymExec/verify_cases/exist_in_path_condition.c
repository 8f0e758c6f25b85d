// expect: proved
/* A call's result known only through branch facts once its variable's block
   ends: the value stays bound in every later state. */
int some(int x)
  /*@ Require 0 <= x && x < 100
      Ensure x < __return && __return < 200 */
{
  return x + 1;
}

int after_block(int x)
  /*@ Require 0 <= x && x < 100
      Ensure 0 <= __return && __return <= 2 */
{
  int y = 0;
  {
    int r = some(x);
    if (r == 150) y = 1;
    else if (r > 150) y = 2;
  }
  if (x == 7) y = y + 0;
  return y;
}
