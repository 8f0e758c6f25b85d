// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int>(a, "r") op%2 : register<int>(b, "r") */
  asm("cmpl %2, %0\n\tjge 1f\n\tmovl %2, %0\n1:" : "=r"(r) : "0"(a), "r"(b) : "cc");
  return r + (p != 0);
}
