// expect: failed
/* False twin of branch_switch: the default's value is left out. */
int pick(int x)
  /*@ Require 0 <= x && x < 3
      Ensure 10 <= __return && __return <= 11 */
{
  int r = 0;
  switch (x) {
    case 0:
      r = 10;
      break;
    case 1:
      r = 11;
      break;
    default:
      r = 12;
  }
  return r;
}
