// expect: proved
// args: --arch 64 --endian little --float-finite-vc
/* Conversions whose results stay finite: a float widened to double, and a
   small int converted to float. */
double widen(float y)
  /*@ Require y == fp32(2.5)
      Ensure emp */
{
  double d = y;
  return d;
}

float from_int(int i)
  /*@ Require 0 <= i && i <= 100
      Ensure emp */
{
  float f = i;
  return f;
}
