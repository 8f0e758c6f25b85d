int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; unsigned long long u = 3; int *p = arr;
  /*@ Operands op%0 : register<int>(r, "rw") op%1 : register<int>(a, "r") */
  asm("cmpl %1, %0\n\tjl 2f\n\tjb 2f\n\tmovl %1, %0\n2: jg 3f\n3: jmp 4f\n4:" : "+r"(r) : "r"(a) : "cc");
  return r;
}
