// expect: proved
/* Arithmetic on an unsigned enum is unsigned: a += -127 wraps to 129 and
   -16 / a divides 4294967280 by 129, 33294320, which is 2032 as a short. */
enum E { A, B };
short divide(enum E a)
  /*@ Require a == 256
      Ensure __return == 2032 */
{
  a += -127;
  short t = -16 / a;
  return t;
}
