void differ(int *p, int *q)
  /*@ Require exists k, *p == k && *q == k || exists k, *p == k && k > 0
      Ensure emp */
{
  /*@ Branch name two : *p > 0 */
  /*@ Branch join default two into both with emp */
  return;
}
