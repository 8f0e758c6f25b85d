// expect: proved
/* A compound assignment whose right operand calls a function that writes the
   left operand: C makes the read-modify-write one evaluation after the call,
   so the left operand is read after the callee's write (gcc and clang give
   the results below). */
int next(int *c)
  /*@ With v
      Require 0 <= v && v < 100 && data_at(c, int, v)
      Ensure __return == v + 1 && data_at(c, int, v + 1) */;

int next_byte(unsigned char *c)
  /*@ With v
      Require 0 <= v && v < 100 && data_at(c, unsigned char, v)
      Ensure __return == v + 1 && data_at(c, unsigned char, v + 1) */;

struct pair {
  int g;
  int f;
};

int through_pointer(int *p)
  /*@ Require data_at(p, int, 0)
      Ensure __return == 2 && data_at(p, int, 2) */
{
  *p += next(p);
  return *p;
}

int narrow(unsigned char *p)
  /*@ Require data_at(p, unsigned char, 5)
      Ensure __return == 36 && data_at(p, unsigned char, 36) */
{
  *p *= next_byte(p);
  return *p;
}

int member(struct pair *s)
  /*@ Require s->f == 7 && s->g == 0
      Ensure __return == 0 && s->f == 0 && s->g == 0 */
{
  s->f -= next(&s->f);
  return s->f;
}

int element(void)
  /*@ Require emp
      Ensure __return == 16 */
{
  int a[3] = {0, 3, 9};
  int i = 1;
  a[i] <<= next(&a[i]) - 2;
  return a[i] + a[0] + a[2] - 9;
}

int address_taken(int k)
  /*@ Require 0 <= k && k < 50
      Ensure __return == k + 1 + k + 1 */
{
  int x = k;
  x += next(&x);
  return x;
}
