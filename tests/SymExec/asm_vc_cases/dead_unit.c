/* The asm statement sits in a branch the precondition rules out: its unit
   has no recorded invocation and only the pending note is written. */
int keep(int x)
  /*@ Require 0 <= x && x < 10
      Ensure __return == x */
{
  int r = x;
  if (x < 0) {
    /*@ Operands op%0 : register<int>(r, "rw") */
    asm("negl %0" : "+r"(r) : : "cc");
  }
  return r;
}
