// expect: failed
// args: --arch 64 --endian little
/* The moves swapped by a wrong jump: the smaller value is returned. */
int max(int a, int b)
  /*@ Require emp
      Ensure a <= __return && b <= __return */
{
  int r = 0;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int>(a, "r") op%2 : register<int>(b, "r") */
  asm("cmpl %2, %1\n\tjg 1f\n\tmovl %1, %0\n\tjmp 2f\n1:\tmovl %2, %0\n2:" : "=&r"(r) : "r"(a), "r"(b) : "cc");
  return r;
}
