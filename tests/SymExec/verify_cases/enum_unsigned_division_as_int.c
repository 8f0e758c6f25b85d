// expect: failed
/* False twin of enum_unsigned_division: the signed division -16 / 129. */
enum E { A, B };
short divide(enum E a)
  /*@ Require a == 256
      Ensure __return == 0 */
{
  a += -127;
  short t = -16 / a;
  return t;
}
