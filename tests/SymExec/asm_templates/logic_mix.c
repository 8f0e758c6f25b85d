// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : register<int>(r, "rw") op%1 : register<int>(a, "r") */
  asm("xorl %1, %0; orl %1, %0; andl %1, %0; incl %0; decl %0" : "+&r"(r) : "r"(a) : "cc");
  return r + (p != 0);
}
