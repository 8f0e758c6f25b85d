// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : register<int>(r, "rw") op%1 : immediate<int>(5, "r") */
  asm("shll $3, %0\n\tsarl %0\n\tshrl $%c1, %0\n\tshll $0, %0" : "+r"(r) : "n"(5) : "cc");
  return r + (p != 0);
}
