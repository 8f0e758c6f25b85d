int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; unsigned long long u = 3; int *p = arr;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int>(a, "r") op%2 : register<int>(b, "r") op%3 : immediate<int>(5, "r") */
  asm("shll $33, %0\n\tshll $0, %0\n\tshrl %0\n\tsarl $%c3, %0\n\tcmpl %1, %0\n\tje 1f\n\ttestl %1, %0\n1:" : "=&r"(r) : "r"(a), "r"(b), "n"(5) : "cc");
  return r;
}
