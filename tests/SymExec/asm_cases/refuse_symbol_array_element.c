int g[4];
int f(void) {
  int r = 0;
  /*@ Operands op%0 : register<int>(r, "w") */
  __asm__ volatile("movl g+8(%%rip), %0" : "=r"(r) : : "memory");
  return r;
}
