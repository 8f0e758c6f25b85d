int f(unsigned u) {
  int r = 0;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<unsigned>(u, "r") */
  asm("testl %1, %1\n\tjl 1f\n\tmovl $0, %0\n\tjmp 2f\n1:\tmovl $1, %0\n2:" : "=r"(r) : "r"(u) : "cc");
  return r;
}
