/* The end state is the entry state: a function that keeps its cells meets
   its postcondition; one whose postcondition names another value does not. */
void keep(int *p)
  /*@ Require *p == 1
      Ensure *p == 1 */
{
}

void bump(int *p)
  /*@ With v
      Require *p == v
      Ensure *p == v + 1 */
{
}

/* No specification: the function is not run. */
void plain(int *p) { }
