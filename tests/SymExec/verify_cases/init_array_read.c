// expect: proved
/* Initialised local arrays read before any write or join; the initializer
   converts each item to the element type. */
int ints(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x */
{
  int a[4] = {x, 0, 0};
  return a[0] + a[3];
}

int chars()
  /*@ Require emp
      Ensure __return == 98 */
{
  char s[4] = "abc";
  return s[1];
}

struct box {
  int n;
  int a[3];
};

int record()
  /*@ Require emp
      Ensure __return == 7 */
{
  struct box b = {2, {3, 4, 5}};
  return b.n + b.a[2];
}

int converted()
  /*@ Require emp
      Ensure __return == 44 */
{
  unsigned char a[2] = {300, 1};
  return a[0];
}
