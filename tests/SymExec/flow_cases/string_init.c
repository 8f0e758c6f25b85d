/* A string initialisation of an array declared in a nested block. */
void nested(int n)
  /*@ Require 0 <= n && n < 100
      Ensure emp */
{
  if (n > 0) {
    char s[4] = "abc";
  }
}
