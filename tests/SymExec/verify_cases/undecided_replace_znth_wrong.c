// expect: unproved
/* False twin of undecided_replace_znth: element j was not written. */
int other(int *a, int i, int j, int v)
  /*@ With l
      Require 0 <= i && i < 10 && 0 <= j && j < 10 && i != j && IntArray::full(a, 10, l)
      Ensure __return == v && IntArray::full(a, 10, replace_Znth(i, v, l)) */
{
  a[i] = v;
  return a[j];
}
