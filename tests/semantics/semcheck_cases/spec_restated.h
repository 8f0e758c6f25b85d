/* A second declaration and the definition writing the declared
   specification again, parameter renamed: one specification. */
int f(int x)
  /*@ s
      Require 0 <= x
      Ensure emp */
  ;

int f(int y)
  /*@ s
      Require 0 <= y
      Ensure emp */
  ;

int f(int z)
  /*@ s
      Require 0 <= z
      Ensure emp */
{
  return z;
}
