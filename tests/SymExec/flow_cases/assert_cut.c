/* A full Assert in the body is the cut point of a loop without invariant:
   the second time round it only entails its first states, and the loop
   closes. The twin's Assert is too strong for the second arrival. */
int cut(int n)
  /*@ With m
      Require n == m && 0 <= m && m < 100
      Ensure 0 <= __return && __return <= m */
{
  int i = 0;
  while (i < n) {
    /*@ Assert 0 <= i && i < n && n == m && m < 100 */
    i = i + 1;
  }
  return i;
}

int cut_wrong(int n)
  /*@ With m
      Require n == m && 0 <= m && m < 100
      Ensure 0 <= __return && __return <= m */
{
  int i = 0;
  while (i < n) {
    /*@ Assert i == 0 && i < n && n == m && m < 100 */
    i = i + 1;
  }
  return i;
}
