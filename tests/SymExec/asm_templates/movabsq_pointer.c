// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands op%0 : register<int *>(p, "w") */
  asm("movabsq $0x100000000, %0\n\tmovq $0x100000000, %0" : "=r"(p) : );
  return r + (p != 0);
}
