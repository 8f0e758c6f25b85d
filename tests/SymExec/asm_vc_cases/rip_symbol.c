/* A rip-relative symbol: the next-pc parameter is declared and the
   sign-extension condition of the displacement comes first. */
int g;
int readg(int d)
  /*@ Require g == d
      Ensure __return == d && g == d */
{
  int r = 0;
  /*@ Operands op%0 : register<int>(r, "w") */
  asm volatile("movl g(%%rip), %0" : "=r"(r) : : "memory");
  return r;
}
