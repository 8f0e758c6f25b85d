struct T { int t; };
struct S { int a; struct T b; long c; };

int get_a(struct S *s)
  /*@ Require s->a == 1
      Ensure __return == 1 */
{
  return s->a;
}
