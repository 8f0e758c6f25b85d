/* A conditional jump on a symbolic condition: both the taken path and the
   fall-through path are written, each under its value of the condition. */
int pick(int a, int b)
  /*@ Require 0 <= a && a < 100 && 0 <= b && b < 100
      Ensure (a < b && __return == b) || (a >= b && __return == a) */
{
  int r = 0;
  /*@ Operands op%0 : register<int>(r, "w") op%1 : register<int>(a, "r") op%2 : register<int>(b, "r") */
  asm("cmpl %2, %1\n\tjl 1f\n\tmovl %1, %0\n\tjmp 2f\n1:\tmovl %2, %0\n2:" : "=&r"(r) : "r"(a), "r"(b) : "cc");
  return r;
}
