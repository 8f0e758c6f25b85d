// expect: proved
// args: --arch 64 --endian little
/* push_macro/pop_macro around a redefinition give back the pushed body, as
   gcc does: X is 1 again, F is function-like again, U (undefined at the
   push) is undefined again and names the variable. */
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
      Ensure __return == 10 */
{
  return X + F(1) + U;
}
