/* Where-annotations of calls. In a function with specifications a and b an
   annotation is checked once per caller specification, in specification
   order, with that specification's With variables in scope; "$ (a)" keeps
   only a's copy. The lowered clauses list their type and With arguments in
   reverse order of writing. Without specifications an annotation is kept as
   written, and a chain of clauses stays in order. */
int next(int x)
  /*@ With v
      Require x == v && v < 100
      Ensure __return == v + 1 */
  ;

int pick(int x)
  /*@ With {A B} (l : list A) (m : list B) (k : Z)
      Require x == k
      Ensure __return == k */
  ;

int twice(int x)
  /*@ a
      With u
      Require x == u && u < 50
      Ensure __return == u + 2 */
  /*@ b
      With w
      Require x == w && w < 10
      Ensure __return == w + 2 */
{
  int y;
  y = next(x) /*@ where v = x */;
  y = next(y) /*@ where v = u + 1 $ (a) */;
  y = pick(y) /*@ where {A = Z, B = list Z} l = cons(w, nil), m = nil, k = w + 1 $ (b) */;
  return next(y) /*@ where (default) v = y by lemma @mark m1 */;
}

int plain(int x) {
  if (next(x) /*@ where v = x where v = x + 1 */ > 0) {
    return next(next(x) /*@ where v = x */) /*@ where v = x + 1 */;
  }
  return 0;
}
