// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : register<long long>(k, "rw") op%1 : register<long long>(k, "r") */
  asm("addq %1, %0" : "+r"(k) : "r"(k) : "cc");
  return r + (p != 0);
}
