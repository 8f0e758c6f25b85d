int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; unsigned long long u = 3; int *p = arr;
  /*@ Operands out : register<int>(r, "w") in : register<int>(a, "r") */
  asm("movl %1, %0\n" /*@ Assert out == in */ "\taddl %1, %0" : [out] "=&r"(r) : [in] "r"(a) : "cc");
  return r;
}
