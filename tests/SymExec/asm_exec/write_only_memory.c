int f(int a) {
  int x = 5;
  /*@ Operands op%0 : memory<int>(x, "w") */
  asm("" : "=m"(x));
  return x;
}
