// expect: unproved
// args: --arch 64 --endian little --float-finite-vc
/* float_narrowing with finiteness conditions: 1e300 overflows float, so the
   conversion's condition cannot be proved. */
float a4(double x)
  /*@ Require x == fp64(1e300)
      Ensure emp */
{
  float f = x;
  return f;
}
