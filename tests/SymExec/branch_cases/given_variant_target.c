/* The Given of specification s1 names a target branch s1 does not have. */
void variant(int *p)
  /*@ s1 Require exists k, *p == k
      Ensure emp */
  /*@ s2 Require exists k, *p == k && k > 0
      Ensure emp */
{
  /*@ Given w from k $ (s1) elsewhere */
  return;
}
