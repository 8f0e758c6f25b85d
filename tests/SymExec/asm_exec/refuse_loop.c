int f(int a) {
  int r = a;
  /*@ Operands op%0 : register<int>(r, "rw") */
  asm("1:\tdecl %0\n\tjne 1b" : "+r"(r) : : "cc");
  return r;
}
