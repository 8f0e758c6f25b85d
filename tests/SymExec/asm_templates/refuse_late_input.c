// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int>(a, "r") op%2 : register<int>(b, "r") */
  asm("movl $0, %0\n\taddl %1, %0\n\taddl %2, %0" : "=r"(r) : "r"(a), "r"(b) : "cc");
  return r + (p != 0);
}
