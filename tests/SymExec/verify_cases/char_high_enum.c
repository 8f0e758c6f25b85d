// expect: proved
/* An enumerator '\xff' is -1, so the enum has a negative enumerator and its
   type is int: -1 converted to it stays negative. */
enum S8 { S1 = 'a', S2 = '\xff' };

int second(void)
  /*@ Require emp
      Ensure __return == -1 */
{
  return S2;
}

int signed_type(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  enum S8 m = -1;
  return m < 0;
}
