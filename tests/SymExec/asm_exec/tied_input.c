int f(int a, int b) {
  int r = 0;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int>(a, "r") op%2 : register<int>(b, "r") */
  asm("addl %2, %0" : "=r"(r) : "0"(a), "r"(b) : "cc");
  return r;
}
