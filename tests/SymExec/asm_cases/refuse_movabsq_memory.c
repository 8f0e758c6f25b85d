int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int **pp = &gp;
  /*@ Operands op%0 : register<int **>(pp, "r") */
  asm("movabsq $1, (%0)" :  : "r"(pp) : "memory");
  return r;
}
