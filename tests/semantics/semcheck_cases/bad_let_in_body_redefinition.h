/* A Let in a body is created at file scope: a name bound there already is
   a redefinition. */
/*@ Extern Coq (P : Z -> Assertion) */
int f(int a) {
  /*@ Let P(x : Z) = emp */
  return a;
}
