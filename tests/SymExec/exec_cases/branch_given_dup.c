/* A Given in an inner block naming a variable the branch already holds as
   given: the walk's block scopes let the annotation through to execution,
   where the branch's given list refuses the second w. */
void dup(int *p)
  /*@ Require exists k j, *p == k && j == k
      Ensure emp */
{
  /*@ Given w from k */
  {
    /*@ Given w from j */
  }
  return;
}
