// expect: unproved
/* False twin of enum_both_readings: next without its upper bound, where
   c + 1 wraps to 0 for c == 4294967295. */
enum color { RED, GREEN, BLUE };
int next(enum color c)
  /*@ Require 0 <= c
      Ensure __return == c + 1 */
{
  int r = c + 1;
  return r;
}
