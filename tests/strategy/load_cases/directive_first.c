/* A directive ahead of every function: the fixed texts still load first. */
/*@ include strategies "user.strategies" */
int f(void)
  /*@ Require emp
      Ensure emp */
  ;
