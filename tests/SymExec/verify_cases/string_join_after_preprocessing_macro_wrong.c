// expect: failed
/* False twin of string_join_after_preprocessing:
   S "d" is five bytes with its NUL, not four. */
#define S "abc"
#define ID(x) x
int from_macro()
  /*@ Require emp
      Ensure __return == 4 */
{
  return sizeof(S "d");
}
