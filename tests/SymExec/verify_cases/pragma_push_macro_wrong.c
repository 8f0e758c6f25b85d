// expect: failed
// args: --arch 64 --endian little
/* False twin of pragma_push_macro: the contract claims the redefinitions
   made between push and pop stay. */
#define X 1
#pragma push_macro("X")
#undef X
#define X 2
#pragma pop_macro("X")
#define F(a) (a + 1)
#pragma push_macro("F")
#undef F
#define F 30
#pragma pop_macro("F")
#pragma push_macro("U")
#define U 5
#pragma pop_macro("U")
int f(int U)
  /*@ Require U == 7
      Ensure __return == 11 */
{
  return X + F(1) + U;
}
