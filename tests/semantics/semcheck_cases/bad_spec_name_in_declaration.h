/* A declaration cannot name a specification without a body. */
int f(int x)
  /*@ s */
  ;
