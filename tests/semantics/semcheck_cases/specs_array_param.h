/* An array parameter declared with its length. */
int sum(int *a, int n)
  /*@ Declare (a : (int) [n])
      With (l : list Z)
      Require 0 <= n && IntArray::full(a, n, l)
      Ensure IntArray::full(a, n, l) */
  ;
