int g;
int f(int a) {
  /*@ Operands op%0 : memory<int>(g, "rw") op%1 : register<int>(a, "r") */
  asm("addl %1, %0\n\tincl %0" : "+m"(g) : "r"(a) : "cc");
  return g;
}
