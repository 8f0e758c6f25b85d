/* Named and derived specifications on a declaration and on the definition
   of the same function. In JSON output (good_spec_derivations_json) every
   derivation is recorded with its lines and the parts of the
   specifications it names; here none is. */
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
