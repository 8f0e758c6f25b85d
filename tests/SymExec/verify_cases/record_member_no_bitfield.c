// expect: proved
/* The twins of the bit-field cases with plain members: a member written
   through a pointer, a brace initialiser, a local's member written and read,
   a whole record copied and a record measured are all proved. */
struct B { unsigned int f; };
void set9(struct B *p) /*@ Require p->f == 0 Ensure p->f == 9 */ { p->f = 9; }
struct BF { unsigned f; int g; };
int width(int v) /*@ Require v == 9 Ensure __return == 9 */ { struct BF s = {v, v}; return s.f; }
int nine(void) /*@ Require emp Ensure __return == 9 */ { struct B s; s.f = 9; return s.f; }
struct O { int x; struct B b[2]; };
void cp(struct O *d, struct O *s)
  /*@ With v w
      Require store(s, struct O, v) && store(d, struct O, w)
      Ensure store(s, struct O, v) && store(d, struct O, v) */
{
  *d = *s;
}
struct P2 { unsigned a; unsigned b; };
int size(void) /*@ Require emp Ensure __return == 8 */ { return sizeof(struct P2); }
