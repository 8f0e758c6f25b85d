// expect: unproved
/* Left undecided by design: the element j of replace_Znth(i, v, l) at a
   symbolic j != i is not rewritten to l[j] (only constant positions are
   evaluated), and the solver does not know the list function. */
int other(int *a, int i, int j, int v)
  /*@ With l
      Require 0 <= i && i < 10 && 0 <= j && j < 10 && i != j && IntArray::full(a, 10, l)
      Ensure __return == l[j] && IntArray::full(a, 10, replace_Znth(i, v, l)) */
{
  a[i] = v;
  return a[j];
}
