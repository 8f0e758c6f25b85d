/* Two memory reads (asm_old_1, asm_old_2) and a memory write, given up and
   taken back with its new value. */
int sum2(int *p, int *q, int *out)
  /*@ Require data_at(p, int, 3) * data_at(q, int, 4) * undef_data_at(out, int)
      Ensure __return == 0 && data_at(p, int, 3) * data_at(q, int, 4) * data_at(out, int, 7) */
{
  int t = 0;
  /*@ Operands op%0 : register<int>(t, "w") op%1 : register<int *>(p, "r") op%2 : register<int *>(q, "r") op%3 : register<int *>(out, "r") */
  asm volatile("movl (%1), %0\n\taddl (%2), %0\n\tmovl %0, (%3)" : "=&r"(t) : "r"(p), "r"(q), "r"(out) : "cc", "memory");
  return 0;
}
