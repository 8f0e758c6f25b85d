/* Logic declarations at file scope and in a function body: Extern symbols
   (the same declaration twice is one symbol), logic type names, type
   aliases, projections, logic records and separation definitions (Let),
   used by the annotations of the body. */
/*@ Extern Coq (h : Z -> Z) */
/*@ Extern Coq (h : Z -> Z) */
/*@ Extern Coq (T :: *) */
/*@ Extern Coq (T :: *) */
/*@ Extern Coq Zs := list Z */
/*@ Extern Coq Field (len : T -> Z) */
/*@ Extern Coq Record R = mkR { fa : Z; fb : list Z; } */
/*@ Let P(x : Z, p : list Z) = emp */

int k(int n)
  /*@ With m
      Require n == m
      Ensure __return == m */
{
  /*@ Extern Coq (g : Z -> Z) */
  /*@ Extern Coq (U :: *) */
  /*@ Extern Coq Us := list U */
  /*@ Extern Coq Field (size : U -> Z) */
  /*@ Extern Coq Record S = mkS { sx : Z; } */
  /*@ Let Q(y : Z) = y == 1 */
  /*@ Assert h(n) == g(m) */
  return n;
}
