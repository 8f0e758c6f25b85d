// expect: proved
// args: --arch 64 --endian little
/* Without --float-finite-vc nothing asks whether a conversion's result is
   finite. */
float a4(double x)
  /*@ Require x == fp64(1e300)
      Ensure emp */
{
  float f = x;
  return f;
}
