void private_heap(int *p)
  /*@ Require exists k, *p == k && k > 0 || exists j, *p == j && j < 0
      Ensure emp */
{
  /*@ Branch name left : *p > 0; right : *p < 0 */
  /*@ Branch join left right into both with emp */
  return;
}
