// expect: failed
/* False twin of enum_both_readings: the second Ensure is off by one. */
enum color { RED, GREEN, BLUE };
enum step { BACK = -1, STAY, AHEAD };
int next(enum color c)
  /*@ Require 0 <= c && c < 2
      Ensure __return == c + 1 */
{
  int r = c + 1;
  return r;
}
int move(int x, enum step s)
  /*@ Require -100 <= x && x <= 100 && -1 <= s && s <= 1
      Ensure __return == x + s + 1 */
{
  switch (s) {
    case BACK: return x - 1;
    case AHEAD: return x + 1;
    default: return x;
  }
}
