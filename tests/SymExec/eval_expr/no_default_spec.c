/* A callee without specifications has no "default" one to apply. */
int unspecified(int x);

int caller(int x)
  /*@ Require 0 <= x && x < 10
      Ensure emp */
{
  return unspecified(x);
}
