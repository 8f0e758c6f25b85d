/* A partial join keeps the existential both branches have (k) and drops the
   propositions about the private ones (i, j). */
void exists_join(int *p)
  /*@ Require exists k i, *p == k && k > 0 && i == k || exists k j, *p == k && k < 0 && j < k
      Ensure emp */
{
  /*@ Branch name left : *p > 0; right : *p < 0 */
  /*@ Branch join left right into both with emp */
  return;
}
