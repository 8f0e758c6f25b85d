/* Coq text of C signatures and parameter patterns: int f(int, char *),
   a void function, and no, one and three parameters. */
int f(int a, char *s)
  /*@ Require a == 0
      Ensure __return == a */
  ;

void reset(int *p)
  /*@ With v
      Require *p == v
      Ensure *p == 0 */
  ;

int zero(void)
  /*@ Require emp
      Ensure __return == 0 */
  ;

int sum3(int a, int b, int c)
  /*@ Require 0 <= a && 0 <= b && 0 <= c
      Ensure __return == a + b + c */
  ;
