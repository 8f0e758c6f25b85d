/* A constant-false condition: only the else branch runs, so the then
   branch's wrong value never reaches the return. The twin has a constant
   true condition. */
int pick(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x */
{
  int r = x;
  if (0) {
    r = x + 1;
  }
  return r;
}

int pick_wrong(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x */
{
  int r = x;
  if (1) {
    r = x + 1;
  }
  return r;
}
