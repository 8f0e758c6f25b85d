/* A Given of one specification: its copy binds the variable for that
   specification only, and a target list that selects nothing passes. */
void variant(int *p)
  /*@ s1 Require exists k, *p == k
      Ensure emp */
  /*@ s2 Require exists k, *p == k && k > 0
      Ensure emp */
{
  /*@ Given w from k $ (s1) */
  /*@ Given v from k $ (s2) elsewhere */
  return;
}
