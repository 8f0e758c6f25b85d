/* Two specifications apply IntArray::seg: Int is marked by the first and its
   four texts load once. */
int first(int *a, int n)
  /*@ With (l : list Z)
      Require IntArray::seg(a, 0, n, l)
      Ensure IntArray::seg(a, 0, n, l) */
  ;
int second(int *a, int n)
  /*@ With (l : list Z)
      Require IntArray::seg(a, 0, n, l)
      Ensure IntArray::seg(a, 0, n, l) */
  ;
