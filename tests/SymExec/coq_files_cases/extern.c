/*@ Import Coq Require Import Coq.Bool.Bool */

int limit(int x)
  /*@ Require x <= 100
      Ensure __return == x */
{
  return x;
}
