int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; int *p = arr; int *q = arr; long long k = 1;
  /*@ Operands op%0 : register<int *>(p, "w") op%1 : register<int>(r, "w") op%2 : immediate<int *>(&arr[1], "r") */
  asm("movq $gp, %0\n\tmovq $%c2, %0\n\tmovl g+4(%%rip), %1\n\tmovl g-4(%%rip), %1" : "=r"(p), "=r"(r) : "i"(&arr[1]) : "memory");
  return r;
}
