/* An operand reads a field of a struct returned by a call: the entry state
   holds a temporary record, so no condition is written, only the note. */
struct pair { int x; int y; };
struct pair mk(int a)
  /*@ Require 0 <= a && a < 10
      Ensure __return.x == a && __return.y == a */
  ;
int first(int a)
  /*@ Require 0 <= a && a < 10
      Ensure __return == a */
{
  int r = 0;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int>(mk(a).x, "r") */
  asm("movl %1, %0" : "=r"(r) : "r"(mk(a).x));
  return r;
}
