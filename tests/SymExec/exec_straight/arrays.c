/* Array initializers build one list value per array; elements without an
   initializer are zero. */
void arrays(int x)
  /*@ Require 0 <= x && x < 10
      Ensure emp */
{
  int a[5] = {x, x + 1};
  int b[4] = {0};
  int c[4] = {[3] = x};
  unsigned char s[3] = {1, 2, 3};
}
