// expect: failed
// args: --arch 64 --endian little
/* The file name of #line from a macro whose body is two literals: gcc takes
   "abcd" and warns; the body's literals are joined at the #define, so the
   run stops instead of reading "abcdefg". */
#define S "abcd" "efg"
#line 9 S
int f()
  /*@ Require emp
      Ensure __return == 8 */
{
  return sizeof(__FILE__);
}
