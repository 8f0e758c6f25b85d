// expect: failed
/* False twin of sizeof_decayed_literal_ilp32: the last term is sizeof("1"),
   2, not 3. */
int f(void)
  /*@ Require emp
      Ensure __return == 4 * 100 + 4 * 10 + 3 */
{
  return sizeof("1" + 1) * 100 + sizeof(1 ? "a" : "bc") * 10 + sizeof("1");
}
