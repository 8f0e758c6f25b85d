/* An equality between an integer and a list. */
int len(int n)
  /*@ With (l : list Z)
      Require n == l
      Ensure emp */
  ;
