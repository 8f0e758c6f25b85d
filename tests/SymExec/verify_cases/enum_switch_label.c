// expect: proved
/* A case label is converted to the promoted type of the controlling
   expression: -1, and a negative enumerator of another enum, meet
   4294967295 on an unsigned switch. */
enum E { A, B };
enum N { M = -1, P };
int on_unsigned(unsigned u)
  /*@ Require u == 4294967295
      Ensure __return == 1 */
{
  switch (u) {
    case -1: return 1;
    default: return 0;
  }
}
int on_enum(enum E e)
  /*@ Require e == 4294967295
      Ensure __return == 1 */
{
  switch (e) {
    case A: return 2;
    case M: return 1;
    default: return 0;
  }
}
