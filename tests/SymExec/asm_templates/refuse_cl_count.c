// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : register<int>(r, "rw") */
  asm("shll %%cl, %0" : "+r"(r) :  : "ecx", "cc");
  return r + (p != 0);
}
