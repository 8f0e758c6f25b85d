// expect: proved
/* Under the default data model (ILP32) a pointer takes 4 bytes, so the
   decayed "1" + 1 measures 4 there (gcc -m32 agrees), and the conditional
   of two literals too; the whole literal keeps its 2. */
int f(void)
  /*@ Require emp
      Ensure __return == 4 * 100 + 4 * 10 + 2 */
{
  return sizeof("1" + 1) * 100 + sizeof(1 ? "a" : "bc") * 10 + sizeof("1");
}
