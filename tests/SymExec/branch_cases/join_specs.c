/* A join inside one specification's copy: each copy joins its own branches. */
void specs(int x)
  /*@ s1 With (n : Z)
      Require x == n
      Ensure emp */
  /*@ s2 With (m : Z)
      Require x == m
      Ensure emp */
{
  /*@ Destruct with a : x < 0; b : x >= 0 */
  /*@ Branch join a b into c with Assert x == x */
  return;
}
