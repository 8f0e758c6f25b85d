// expect: proved
/* A struct with a bit-field is declared, but these functions never read,
   write, copy or initialise the bit-field or a record holding one: they keep
   their verdicts. */
struct M { int a; unsigned int f : 3; };
int geta(struct M *p)
  /*@ Require 0 <= p->a && p->a < 100
      Ensure __return == p->a + 1 && p->a == p@pre->a */
{
  return p->a + 1;
}
int through(struct M *p) /*@ Require emp Ensure __return == 7 */ { struct M *q = p; return 7; }
