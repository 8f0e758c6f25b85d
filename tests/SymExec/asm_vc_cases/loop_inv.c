/* A counted loop cut at its invariant: the entry segment, one segment per
   machine state recorded at the invariant, and their conjunction. */
int sum(int n)
  /*@ Require 0 <= n && n <= 100
      Ensure __return == n */
{
  int r = 0;
  int k = n;
  /*@ Operands cnt : register<int>(k, "rw") acc : register<int>(r, "rw") */
  asm("testl %[cnt], %[cnt]\n\tje 2f\n1:"
      /*@ Inv Assert 0 < cnt && cnt <= n@pre && acc + cnt == n@pre */
      "incl %[acc]\n\tsubl $1, %[cnt]\n\tjne 1b\n2:" : [cnt] "+r"(k), [acc] "+r"(r) : : "cc");
  return r;
}
