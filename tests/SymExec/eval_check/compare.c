/* x < 3 under x == 3: the true case is refuted, and its false-target
   witness holds because its state is contradictory. */
int less(int x)
  /*@ Require x == 3
      Ensure emp */
{
  if (x < 3) return 1;
  return 0;
}
