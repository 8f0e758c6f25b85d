// expect: proved
// args: --arch 64
/* A parameter of an unsigned enum type may hold 2147483648: the
   precondition is satisfiable and the value reads back unchanged. */
enum E { A, B };
long param(enum E c)
  /*@ Require c == 2147483648
      Ensure __return == 2147483648 */
{
  long r = c;
  return r;
}
