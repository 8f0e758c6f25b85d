/* Two cases over three branches: S1 with each case, then S2, then S3. */
void six(int x)
  /*@ With (n : Z)
      Require x == n && n == 1 || x == n && n == 2 || x == n && n == 3
      Ensure emp */
{
  /*@ Destruct with
      a1 a2 a3 : n <= 2;
      b1 b2 b3 : n > 2  */
  return;
}
