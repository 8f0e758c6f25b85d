// expect: unproved
// args: --arch 64 --endian little --float-finite-vc
/* Twin of float_conversion_finite_vc: a float about which nothing is known
   may be infinite, and so may its widening. */
double widen(float y)
  /*@ Require emp
      Ensure emp */
{
  double d = y;
  return d;
}
