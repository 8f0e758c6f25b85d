int f(int a) {
  int x = 5;
  /*@ Operands op%0 : memory<int>(x, "w") */
  asm("addl $1, %0" : "=m"(x) : : "cc");
  return x;
}
