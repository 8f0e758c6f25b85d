// expect: unproved
/* False twins of type_range: each bound is one short of the type's. */
int cell(unsigned short *p)
  /*@ With a
      Require data_at(p, unsigned short, a)
      Ensure 0 <= __return && __return <= 65534 && data_at(p, unsigned short, a) */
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
      Ensure -127 <= __return && __return <= 127 */
{
  return narrow(v);
}

unsigned int count(unsigned int n)
  /*@ Require n <= 10000
      Ensure __return == n */
{
  unsigned int i = 0;
  /*@ Inv 0 <= i && i < n && n == n@pre && n <= 10000 */
  while (i < n) {
    i = i + 1;
  }
  return i;
}

/* 32767 is a short: the path that returns 0 is possible. The u == 0 keeps
   the false claim from being refuted outright, so the run goes on. */
int never_above(short x)
  /*@ With u
      Require emp
      Ensure __return == 1 || u == 0 */
{
  if (x == 32767) return 0;
  return 1;
}
