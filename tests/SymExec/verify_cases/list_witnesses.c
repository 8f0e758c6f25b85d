// expect: proved
// args: --list-witnesses
/* Each obligation is listed with its state and its target. */
int inc(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x + 1 */
{
  return x + 1;
}
