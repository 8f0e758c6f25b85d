/* The assertion of a Branch join goes through the annotation checks. */
int f(int a) {
  /*@ Branch join p q into r with Assert a == b */
  return a;
}
