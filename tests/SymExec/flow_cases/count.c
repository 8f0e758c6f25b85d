/* A counting loop whose invariant ties the counter to a With variable, and
   its false twin whose postcondition is off by one. */
int count(int n)
  /*@ With m
      Require n == m && 0 <= m && m < 100
      Ensure __return == m */
{
  int i = 0;
  /*@ Inv Assert 0 <= i && i <= m && n == m */
  while (i < n) {
    i = i + 1;
  }
  return i;
}

int count_wrong(int n)
  /*@ With m
      Require n == m && 0 <= m && m < 100
      Ensure __return == m + 1 */
{
  int i = 0;
  /*@ Inv Assert 0 <= i && i <= m && n == m */
  while (i < n) {
    i = i + 1;
  }
  return i;
}
