int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int r = 0; int a = 1; int b = 2; unsigned long long u = 3; int *p = arr;
  /*@ Operands op%0 : register<int>(r, "w") wide : register<unsigned long long>(u, "w") op%2 : register<int>(a, "r") addr : immediate<int *>(&arr[2], "r") op%4 : immediate<int *>(&gs.b, "r") op%5 : immediate<int>(7, "r") */
  asm("movl %1, %k0; movq $%c3, %q1; movl g+8(%%rip), %0; movq $gu, %q1; movl g, %0 # bare g is no reference" : "=r"(r), [wide] "=r"(u) : "0"(a), [addr] "i"(&arr[2]), "i"(&gs.b), "n"(7) : "cc", "memory", "eax", "r8d", "ah");
  return r;
}
