// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : register<int>(a, "r") op%1 : register<int *>(q, "r") */
  asm volatile("movl %0, (%1)" :  : "r"(a), "r"(q) : "memory");
  return r + (p != 0);
}
