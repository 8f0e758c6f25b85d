/* The larger of two values by if/else, and its false twin whose
   postcondition claims a strict bound. */
int max(int a, int b)
  /*@ Require emp
      Ensure __return >= a && __return >= b */
{
  if (a > b) {
    return a;
  } else {
    return b;
  }
}

int max_wrong(int a, int b)
  /*@ Require emp
      Ensure __return > a && __return >= b */
{
  if (a > b) {
    return a;
  } else {
    return b;
  }
}
