// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : memory<int>(g, "rw") op%1 : register<int>(a, "r") */
  asm("addl %1, %0\n\tincl %0 # bump" : "+m"(g) : "r"(a) : "cc");
  return r + (p != 0);
}
