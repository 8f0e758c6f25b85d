/* A second declaration repeating a specification name. */
int f(int x)
  /*@ s
      Require 0 <= x
      Ensure emp */
  ;

int f(int x)
  /*@ s
      Require x < 0
      Ensure emp */
  ;
