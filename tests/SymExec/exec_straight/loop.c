/* Control flow needs the statement walker. */
int count(int n)
  /*@ Require 0 <= n && n < 10
      Ensure emp */
{
  int i;
  i = 0;
  while (i < n) {
    i = i + 1;
  }
  return i;
}
