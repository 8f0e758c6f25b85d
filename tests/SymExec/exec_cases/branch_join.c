/* Branch name and join: the Assert form over the branches of a
   precondition, the partial form after an if/else (the written cell joined
   with a named existential, the rest of the state its frame). Each proved
   function has a false twin; the Assert form's twin is last because its
   refuted join stops the run. */
int span(int x)
  /*@ Require 0 <= x && x < 10 || 20 <= x && x < 30
      Ensure 0 <= __return && __return < 30 */
{
  /*@ Branch name lo : x < 10; hi : 20 <= x */
  /*@ Branch join lo hi with Assert 0 <= x && x < 30 */
  return x;
}

void absval(int *p, int x)
  /*@ With v
      Require data_at(p, int, v) && -100 < x && x < 100
      Ensure exists k, data_at(p, int, k) && 0 <= k && k < 100 */
{
  if (x < 0) {
    *p = -x;
  } else {
    *p = x;
  }
  /*@ Branch name neg : x < 0; nonneg : x >= 0 */
  /*@ Branch join neg nonneg into abs with exists k, data_at(p, int, k) && 0 <= k && k < 100 */
}

void absval_wrong(int *p, int x)
  /*@ With v
      Require data_at(p, int, v) && -100 < x && x < 100
      Ensure exists k, data_at(p, int, k) && 0 < k && k < 100 */
{
  if (x < 0) {
    *p = -x;
  } else {
    *p = x;
  }
  /*@ Branch name neg : x < 0; nonneg : x >= 0 */
  /*@ Branch join neg nonneg into abs with exists k, data_at(p, int, k) && 0 <= k && k < 100 */
}

/* Last: a false join stops the run. */
int span_wrong(int x)
  /*@ Require 0 <= x && x < 10 || 20 <= x && x < 30
      Ensure 0 <= __return && __return < 30 */
{
  /*@ Branch name lo : x < 10; hi : 20 <= x */
  /*@ Branch join lo hi with Assert 0 <= x && x < 20 */
  return x;
}
