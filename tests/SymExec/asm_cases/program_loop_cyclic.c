/* Decrements r in asm until it is zero; from 0 it first wraps to -1. */
int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; unsigned long long u = 3; int *p = arr;
  /*@ Operands op%0 : register<int>(r, "rw") */
  asm("1: decl %0\n\tjne 1b" : "+r"(r) :  : "cc");
  return r;
}
