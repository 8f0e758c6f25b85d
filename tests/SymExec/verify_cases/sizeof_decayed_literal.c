// expect: proved
// args: --arch 64 --endian little
/* A string literal or array operand of `+`, `-` or `?:` decays to a pointer
   (8 bytes under LP64); as the whole operand of sizeof, parenthesised or
   not, it keeps its array type. */
unsigned long plus(void)
  /*@ Require emp
      Ensure __return == 8 */
{
  return sizeof("1" + 1);
}

unsigned long decayed(void)
  /*@ Require emp
      Ensure __return == 8 * 10000 + 8 * 1000 + 8 * 100 + 8 * 10 + 8 */
{
  char arr[2];
  return sizeof(arr + 1) * 10000 + sizeof(&"ab"[0]) * 1000 + sizeof(0 + "ab") * 100 +
         sizeof("ab" - 0) * 10 + sizeof(1 ? "a" : "bc");
}

unsigned long whole(void)
  /*@ Require emp
      Ensure __return == 1 * 100 + 3 * 10 + 3 */
{
  return sizeof(*"ab") * 100 + sizeof("ab") * 10 + sizeof(("ab"));
}
