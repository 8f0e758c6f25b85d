int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; unsigned long long u = 3;
  /*@ Operands op%0 : register<unsigned long long>(u, "w") op%1 : register<int>(a, "r") */
  asm("movl %1, %k0" : "=r"(u) : "r"(a));
  return r;
}
