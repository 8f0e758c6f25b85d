/* Struct locals: brace and expression initializers, field writes and a
   record assignment. */
struct point { int x; int y; };

int structs(int v)
  /*@ Require 0 <= v && v < 100
      Ensure __return == v + 2 */
{
  struct point a = {v, 2};
  struct point b = a;
  struct point c;
  c.x = 1;
  c.y = b.y;
  b = c;
  a.x = a.y + v;
  return a.x;
}

/* The twin claims a bound the Require does not give. */
int structs_bound(int v)
  /*@ Require 0 <= v && v < 100
      Ensure __return == v + 2 && v < 50 */
{
  struct point a = {v, 2};
  struct point b = a;
  b.x = b.y + v;
  return b.x;
}
