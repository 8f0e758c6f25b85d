/* A With contract over two cells: the values swap places. */
void swap(int *px, int *py)
  /*@ With x y
      Require *px == x && *py == y
      Ensure *px == y && *py == x */
  ;
