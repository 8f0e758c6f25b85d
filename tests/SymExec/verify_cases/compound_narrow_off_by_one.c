// expect: unproved
// args: --arch 64
/* False twins of compound_narrow: each result is off by one. The u == 0
   keeps a false claim from being refuted outright, so every function of the
   file is checked; none may be proved. */
int add_unsigned(unsigned char x)
  /*@ With u
      Require x < 10
      Ensure __return == x + 3 || u == 0 */
{
  x += 2u;
  return x;
}

int wraps(unsigned char x)
  /*@ With u
      Require x == 250
      Ensure __return == 5 || u == 0 */
{
  x += 10u;
  return x;
}

int sub_through_pointer(short *p)
  /*@ With a u
      Require a == 100 && data_at(p, short, a)
      Ensure (__return == -199 || u == 0) && data_at(p, short, -200) */
{
  *p -= 300L;
  return *p;
}

int div_unsigned_long(char x)
  /*@ With u
      Require x == -100
      Ensure __return == -123 || u == 0 */
{
  x /= 7ul;
  return x;
}

int shift_element(unsigned short y)
  /*@ With u
      Require y == 3
      Ensure __return == 14465 || u == 0 */
{
  unsigned short a[2] = {0, 10000};
  a[1] <<= 3ul + y - y;
  return a[1];
}
