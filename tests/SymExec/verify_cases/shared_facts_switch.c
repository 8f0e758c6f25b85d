// expect: proved
// The two sides of `x < 5` start from the same facts. On the first side
// the switch's default path adds `x != 5` ... `x != 9` to its own facts;
// on the second side they would contradict `5 <= x < 10` and prove
// anything. Its false twin returns out of range on the second side.
int side(int x)
  /*@ Require 0 <= x && x < 10
      Ensure 0 <= __return && __return < 10 */
{
  if (x < 5) {
    switch (x) {
      case 5: case 6: case 7: case 8: case 9: return 0;
      default: return 2;
    }
  }
  return x;
}
