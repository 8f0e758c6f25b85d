// expect: failed
// Every branch of the chain declares a local and stores into it: the store
// solves from a copy of the path's state that shares its facts with the path
// and with the store's witness, and the path after the store keeps sharing
// them. Its false twin returns out of range on one branch, which facts
// leaked from another branch would refute.
int pick(int x)
  /*@ Require 0 <= x && x < 100
      Ensure 0 <= __return && __return <= 4 */
{
  int y = 0;
  if (x == 0) { int t = 0; y = t; }
  else if (x == 1) { int t = 1; y = t; }
  else if (x == 2) { int t = 5; y = t; }
  else if (x == 3) { int t = 3; y = t; }
  else { int t = 4; y = t; }
  return y;
}
