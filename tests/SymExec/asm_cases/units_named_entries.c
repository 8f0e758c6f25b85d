int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; unsigned long long u = 3; int *p = arr;
  /*@ Operands out : register<int>(r, "rw") in : register<int>(a, "r") */
  asm("addl %[in], %[out]" : [out] "+r"(r) : [in] "r"(a));
  return r;
}
