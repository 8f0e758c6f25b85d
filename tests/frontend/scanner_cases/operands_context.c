/*@ Operands out : memory < int > (p, "w") */
/*@ Operands x : y */
/*@ Operands */ int x;
/*@ Operands
*/
__asm__	("");
/*@ Operands */ asmx(1);
/*@ Operands op%12 :T< */
