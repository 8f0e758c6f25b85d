/* Register outputs only, straight-line: one definition from the start
   state to the successor, instruction by instruction. */
int add3(int a, int b)
  /*@ Require 0 <= a && a < 100 && 0 <= b && b < 100
      Ensure __return == a + b + 1 */
{
  int r = 0;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int>(a, "r") op%2 : register<int>(b, "r") */
  asm("movl %1, %0\n\taddl %2, %0\n\tincl %0" : "=&r"(r) : "r"(a), "r"(b) : "cc");
  return r;
}
