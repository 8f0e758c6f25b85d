int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int g = 5;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int>(a, "r") */
  asm("movl g(%%rip), %0" : "=r"(r) : "r"(a) : "memory");
  return r;
}
