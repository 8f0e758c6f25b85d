int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; int *p = arr; int *q = arr; long long k = 1;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int *>(p, "r") op%2 : register<int>(b, "r") */
  asm("movl (%1,%2), %0" : "=r"(r) : "r"(p), "r"(b) : "memory");
  return r;
}
