// expect: unproved
// args: --arch 64 --endian little
/* One asm statement met in two C states after an if: each state is its own
   invocation with its own run of the Inv inside the template, and both reach
   the exits. The Ensure holds on the first path only, so the return
   entailment of the second stays unproved. */
int twice(int c, int n)
  /*@ Require 0 <= n && n <= 100 && -100 <= c && c <= 100
      Ensure __return == n + 1 */
{
  int b;
  if (c > 0) {
    b = 0;
  } else {
    b = c;
  }
  int r = 0;
  /*@ Operands acc : register<int>(r, "w") src : register<int>(n, "r") */
  asm("movl %[src], %[acc]"
      /*@ Inv acc == n@pre */
      "\n\taddl $1, %[acc]" : [acc] "=r"(r) : [src] "r"(n) : "cc");
  return r + b;
}
