/* Destruct: an exhaustive split (proved) and one with a gap (unproved). */
void exhaustive(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Destruct with neg : n < 0; nonneg : n >= 0  */
  return;
}

void gap(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Destruct with neg : n < 0; pos : n > 0  */
  return;
}
