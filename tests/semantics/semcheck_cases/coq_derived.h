/* Named and derived specifications on a declaration and on the definition:
   each derivation is a goal entailment with an admitted lemma in the
   manual file. */
int scale(int *p, int k)
  /*@ base
      With v
      Require *p == v && 0 <= k
      Ensure __return == v * k && *p == v */
  /*@ unit <= base
      Require *p == 1 && 0 <= k
      Ensure __return == k && *p == 1 */
  ;

int scale(int *p, int k)
  /*@ base */
  /*@ zero <= unit
      With u
      Require *p == u && k == 0
      Ensure __return == 0 && *p == u */
{
  return *p * k;
}

void clear(int *p)
  /*@ all
      With v
      Require *p == v
      Ensure *p == 0 */
  /*@ some <= all
      Require *p == 1
      Ensure *p == 0 */
  ;
