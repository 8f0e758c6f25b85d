/* Branch join: the Assert form at the first selected position, and the
   partial form. */
void assert_form(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Destruct with a : n < 0; b : n == 0; c : n > 0  */
  /*@ Branch join a c into ac with Assert x == n && n != 0 */
  return;
}

void partial_form(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Destruct with a : n < 0; b : n >= 0  */
  /*@ Branch join a b into ab with emp */
  return;
}
