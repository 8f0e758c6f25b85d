// expect: failed
// args: --arch 64
/* False twin of enum_unsigned_param: the Ensure is off by one. Read as a
   signed int the precondition would be unsatisfiable and prove this. */
enum E { A, B };
long param(enum E c)
  /*@ Require c == 2147483648
      Ensure __return == 2147483649 */
{
  long r = c;
  return r;
}
