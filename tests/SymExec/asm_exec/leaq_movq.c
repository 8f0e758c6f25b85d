int f(int *q, long long k) {
  int *p = 0;
  /*@ Operands op%0 : register<int *>(p, "w") op%1 : register<int *>(q, "r") op%2 : register<long long>(k, "r") */
  asm("movq %1, %0\n\tleaq 8(%1), %0\n\tleaq -4(%1,%2,4), %0" : "=&r"(p) : "r"(q), "r"(k));
  return p != 0;
}
