// expect: proved
// args: --arch 64
/* Compound assignments whose left operand is narrower than int and whose
   right operand makes the usual conversions pick another type: C computes
   x = (T)(x op y) in that type. */
int add_unsigned(unsigned char x)
  /*@ Require x < 10
      Ensure __return == x + 2 */
{
  x += 2u;
  return x;
}

int wraps(unsigned char x)
  /*@ Require x == 250
      Ensure __return == 4 */
{
  x += 10u;
  return x;
}

int sub_through_pointer(short *p)
  /*@ With a
      Require a == 100 && data_at(p, short, a)
      Ensure __return == -200 && data_at(p, short, -200) */
{
  *p -= 300L;
  return *p;
}

int div_unsigned_long(char x)
  /*@ Require x == -100
      Ensure __return == -124 */
{
  x /= 7ul;
  return x;
}

int shift_element(unsigned short y)
  /*@ Require y == 3
      Ensure __return == 14464 */
{
  unsigned short a[2] = {0, 10000};
  a[1] <<= 3ul + y - y;
  return a[1];
}
