int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int **p = &gp;
  /*@ Operands op%0 : register<int **>(p, "r") */
  asm("movq $0x80000000, (%0)" :  : "r"(p) : "memory");
  return r;
}
