// expect: failed
/* False twin of char_high_annotation: the function returns the byte 255,
   which is not '\xff'. */
int same(void)
  /*@ Require emp
      Ensure __return == '\xff' */
{
  return 255;
}
