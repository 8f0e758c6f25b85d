/* A definition may only select a declared specification. */
int f(int x)
  /*@ s
      Require 0 <= x
      Ensure emp */
  ;

int f(int x)
  /*@ t */
{
  return x;
}
