// expect: failed
/* False twin of string_join_after_preprocessing:
   both calls give a piece: four bytes, not three. */
#define S "abc"
#define ID(x) x
int from_calls()
  /*@ Require emp
      Ensure __return == 3 */
{
  return sizeof(ID("s") ID("ab"));
}
