/* A void function with an early return and a fall-through. */
void store(int *p, int x)
  /*@ Require *p == 0 && 0 <= x && x < 100
      Ensure 0 <= *p && *p < 100 */
{
  if (x == 0) {
    return;
  }
  *p = x;
}

void store_wrong(int *p, int x)
  /*@ Require *p == 0 && 0 <= x && x < 100
      Ensure 0 < *p && *p < 100 */
{
  if (x == 0) {
    return;
  }
  *p = x;
}
