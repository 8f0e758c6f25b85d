// expect: failed
// args: --arch 64 --endian little
/* The fall-through result claimed for a value with the sign bit set: the
   processor takes the jump, so the claim must never be proved. */
int sign(unsigned u)
  /*@ Require u == 2147483648
      Ensure __return == 0 */
{
  int r = 0;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<unsigned>(u, "r") */
  asm("testl %1, %1\n\tjl 1f\n\tmovl $0, %0\n\tjmp 2f\n1:\tmovl $1, %0\n2:" : "=r"(r) : "r"(u) : "cc");
  return r;
}
