// gcc: accepts
int g;
int arr[4];
int *gp;
int f(int a, int b, int *q, long long k) {
  int r = 0; int *p = 0;
  /*@ Operands out : register<int>(r, "rw") in : register<int>(a, "r") */
  asm("addl %[in], %[out]\n\tsubl %[in], %[out]\n\tnegl %[out]" : [out] "+&r"(r) : [in] "r"(a) : "cc");
  return r + (p != 0);
}
