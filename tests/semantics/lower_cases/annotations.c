int k(int n) {
  int i = 0;
  /*@ Inv a b: 0 <= i; $ (t) c: emp with a ==> b $ c1 */
  while (i < n) {
    i++;
    continue /*@ a ==> b */ ;
  }
  /*@ Inv Assert i >= 0 by l1 */
  /*@ Assert i == n by s1 s2 @mark m1 */
  /*@ i >= 0 by s1 $ b0 which implies i > -1 by s2 $ (sp) b2 */
  /*@ do simp $ (spec1) b1 b2 */
  /*@ Given x y from z */
  /*@ Branch name a: i > 0; b */
  /*@ Branch clear a b $ (s) c */
  /*@ Branch join a b into c with Assert i >= 0 by s1 $ d */
  /*@ Destruct $ (s) x with a: i == 0 */
  /*@ a b ==> c */
  /* Proof lemma1 */
  /*@ Let nil() = emp */
  ;
  return i /*@ by s */ ;
}
