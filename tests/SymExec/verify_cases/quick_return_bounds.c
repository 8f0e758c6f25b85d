// expect: proved
// Each return's facts are plain bounds of x and its cells hold plain
// values of the locals, so the branches are kept and the returns proved
// from bounds alone. Its false twins ask one value more than the facts give.
int pick(int x)
  /*@ Require 0 <= x && x < 100
      Ensure 0 <= __return && __return < 100 */
{
  int y = 0;
  if (x == 1) y = 10;
  else if (x == 2) y = 20;
  else if (x == 3) y = 30;
  else y = x;
  return y;
}
