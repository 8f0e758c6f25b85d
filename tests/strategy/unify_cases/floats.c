/* Floating equalities are not substitutive: they do not rewrite the target. */

void float_copy(float *p, float x, float y)
  /*@ Require x == y && *p == y
      Ensure *p == x */;

void int_copy(int *p, int x, int y)
  /*@ Require x == y && *p == y
      Ensure *p == x */;
