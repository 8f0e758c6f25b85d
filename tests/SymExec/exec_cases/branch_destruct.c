/* Destruct: an exhaustive split that carries a bound to the return
   (proved), and a split with a gap (its exhaustiveness stays unproved). */
int clamp(int x)
  /*@ Require -100 < x && x < 100
      Ensure 0 <= __return && __return < 100 */
{
  /*@ Destruct with neg : x < 0; nonneg : x >= 0 */
  if (x < 0) {
    return -x;
  }
  return x;
}

int clamp_gap(int x)
  /*@ Require -100 < x && x < 100
      Ensure 0 <= __return && __return < 100 */
{
  /*@ Destruct with neg : x < 0; pos : x > 0 */
  if (x < 0) {
    return -x;
  }
  return x;
}
