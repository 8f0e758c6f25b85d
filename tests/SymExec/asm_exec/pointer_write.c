int f(int a, int *q) {
  /*@ Operands op%0 : register<int>(a, "r") op%1 : register<int *>(q, "r") */
  asm volatile("movl %0, (%1)" : : "r"(a), "r"(q) : "memory");
  return *q;
}
