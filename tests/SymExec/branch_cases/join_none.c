void none(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Branch join a b into c with Assert x == n */
  return;
}
