// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : register<int>(r, "rw") op%1 : register<int>(a, "r") */
  asm("testl %1, %1\n\tje skip%=\n\tnotl %0\nskip%=:" : "+r"(r) : "r"(a) : "cc");
  return r + (p != 0);
}
