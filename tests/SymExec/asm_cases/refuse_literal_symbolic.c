int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; unsigned long long u = 3; int *p = arr;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int>(a, "r") op%2 : register<int>(b, "r") */
  asm("movl $ x1, %0" : "=r"(r) : "r"(a), "r"(b));
  return r;
}
