int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; unsigned long long u = 3; int *p = arr;
  /*@ Operands x : register<int>(r, "w") x : register<int>(a, "r") */
  asm("movl %1, %0" : [x] "=r"(r) : [x] "r"(a));
  return r;
}
