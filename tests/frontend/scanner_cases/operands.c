/*@ Operands */ asm volatile("nop");
/*@ x Operands */ asm("nop");
/*@ Operands
  op%0 : register<int>(x ? 1 : 2, "rw") ++ --
  out : memory<int *>(p, "w")
*/
__asm__("mov %1, %0" /*@ op%1 > 0 */ : "=r"(op%1) : "r"(y));
op%3;
/*@ op%4 */
/*@ by Operands */ asm("");
/*@ Operands*/
/*@ Operands */asm(
