int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; char c = 1;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<char>(c, "r") */
  asm("movl %1, %0" : "=r"(r) : "r"(c));
  return r;
}
