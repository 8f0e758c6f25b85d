/* A where-annotation binds each type variable once. */
int pick(int x)
  /*@ With {A} (l : list A)
      Require x == 0
      Ensure __return == 0 */
  ;

int f(int x) {
  return pick(x) /*@ where {A = Z, A = list Z} l = nil */;
}
