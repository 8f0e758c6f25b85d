/* Defines label 1 three times; 1f and 1b both reach the decl, so r goes 0, 1, 0. */
int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; unsigned long long u = 3; int *p = arr;
  /*@ Operands op%0 : register<int>(r, "rw") */
  asm("1: incl %0\n\tjmp 1f\n1: decl %0\n\tjne 1b\n\tjmp 2f\n2:\n1:" : "+r"(r) :  : "cc");
  return r;
}
