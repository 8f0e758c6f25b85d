// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int *>(p, "w") */
  asm("movl g+4(%%rip), %0\n\taddl g(%%rip), %0\n\tmovq $gp, %1" : "=&r"(r), "=r"(p) :  : "memory", "cc");
  return r + (p != 0);
}
