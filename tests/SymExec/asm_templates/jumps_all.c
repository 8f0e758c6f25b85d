// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : register<int>(r, "rw") op%1 : register<int>(a, "r") */
  asm("cmpl %1, %0\n\tjl 1f\n\tjle 1f\n\tjg 1f\n\tjge 1f\n\tjb 1f\n\tjbe 1f\n\tja 1f\n\tjae 1f\n\tjne 1f\n\tje 1f\n\tjmp 1f\n1:" : "+r"(r) : "r"(a) : "cc");
  return r + (p != 0);
}
