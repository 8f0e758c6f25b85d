/* Reads through pointers: a cell of the read type is read directly (no
   solve, no witness); an array element goes through the "Deref"
   specification. */
int deref(int *p)
  /*@ With v
      Require *p == v
      Ensure emp */
{
  return *p;
}

int element(int *a, int i, int n)
  /*@ With (l : list Z)
      Require 0 <= i && i < n && IntArray::full(a, n, l)
      Ensure emp */
{
  return a[i];
}
