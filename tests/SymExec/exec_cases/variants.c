/* Two specifications, each with annotations of its own (per-specification
   copies of Destruct and which implies) inside a block whose paths return
   inside it: the returns leave the block, the copies only see branches. */
int pick(int x)
  /*@ low Require 0 <= x && x < 10
      Ensure 0 <= __return && __return < 10 */
  /*@ high Require 10 <= x && x < 20
      Ensure 10 <= __return && __return < 20 */
{
  {
    /*@ Destruct $ (low) with small : x < 5; big : x >= 5 */
    if (x < 5) {
      return x;
    }
    /*@ Destruct $ (high) with mid : x < 15; top : x >= 15 */
    /*@ 5 <= x && x < 10 $ (low) which implies 5 <= x && x < 10 */
    return x;
  }
}

/* The false twin: the high specification promises less than 15. */
int pick_wrong(int x)
  /*@ low Require 0 <= x && x < 10
      Ensure 0 <= __return && __return < 10 */
  /*@ high Require 10 <= x && x < 20
      Ensure 10 <= __return && __return < 15 */
{
  {
    /*@ Destruct $ (low) with small : x < 5; big : x >= 5 */
    if (x < 5) {
      return x;
    }
    /*@ Destruct $ (high) with mid : x < 15; top : x >= 15 */
    /*@ 5 <= x && x < 10 $ (low) which implies 5 <= x && x < 10 */
    return x;
  }
}
