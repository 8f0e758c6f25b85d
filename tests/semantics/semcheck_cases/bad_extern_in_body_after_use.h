/* An Extern symbol declared in a body is gone when the body ends. */
int f(int a) {
  /*@ Extern Coq (g : Z -> Z) */
  /*@ Assert g(a) == g(a) */
  return a;
}
int h(int a) {
  /*@ Assert g(a) == g(a) */
  return a;
}
