/* The file list loads at the first definition, not at a declaration and not
   again at a later definition. */
int g(int x)
  /*@ Require emp
      Ensure emp */
  ;
int f(void) {
  return 0;
}
int k(void) {
  return 1;
}
