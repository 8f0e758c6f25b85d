// expect: proved
/* What C's types guarantee: a parameter, a value read from a typed cell and
   a callee's result lie in their type's range. A comparison with a value
   outside it has one possible outcome, and a loop bound needs no Require
   for its lower end. */
int never_below(unsigned char x)
  /*@ Require emp
      Ensure __return == 1 */
{
  if (x != -10) return 1;
  return 0;
}

int never_above(short x)
  /*@ Require emp
      Ensure __return == 1 */
{
  if (x == 32768) return 0;
  return 1;
}

int cell(unsigned short *p)
  /*@ With a
      Require data_at(p, unsigned short, a)
      Ensure 0 <= __return && __return <= 65535 && data_at(p, unsigned short, a) */
{
  return *p;
}

signed char narrow(int v)
  /*@ Require emp
      Ensure emp */
{
  return v;
}

int result(int v)
  /*@ Require emp
      Ensure -128 <= __return && __return <= 127 */
{
  return narrow(v);
}

unsigned int count(unsigned int n)
  /*@ Require n <= 10000
      Ensure __return == n */
{
  unsigned int i = 0;
  /*@ Inv 0 <= i && i <= n && n == n@pre && n <= 10000 */
  while (i < n) {
    i = i + 1;
  }
  return i;
}
