int f(int *q) {
  int r = 0;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int *>(q, "r") */
  asm volatile("movl (%1), %0" : "=r"(r) : "r"(q) : "memory");
  return r;
}
