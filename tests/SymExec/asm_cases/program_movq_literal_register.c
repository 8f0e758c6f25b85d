int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; int *p = arr; int *q = arr; long long k = 1;
  /*@ Operands op%0 : register<int *>(p, "w") op%1 : register<int>(r, "w") op%2 : register<int *>(q, "r") op%3 : register<long long>(k, "r") */
  asm("movq $0x100000000, %0\n\tmovabsq $0x100000000, %0\n\tmovq %2, %0\n\tleaq 8(%2), %0\n\tleaq -8(%2,%3,4), %0\n\tleaq (,%3,8), %0\n\tmovl (%2), %1\n\tmovl 16, %1" : "=&r"(p), "=&r"(r) : "r"(q), "r"(k) : "memory");
  return r;
}
