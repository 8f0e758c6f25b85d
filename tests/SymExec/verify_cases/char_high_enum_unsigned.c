// expect: failed
/* False twin of char_high_enum: with S2 read as 255 the enum would be
   unsigned int and -1 converted to it positive. */
enum S8 { S1 = 'a', S2 = '\xff' };

int signed_type(void)
  /*@ Require emp
      Ensure __return == 0 */
{
  enum S8 m = -1;
  return m < 0;
}
