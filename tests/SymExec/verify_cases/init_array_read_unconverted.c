// expect: failed
/* False twin of init_array_read: an unsigned char cannot hold 300. */
int converted()
  /*@ Require emp
      Ensure __return == 300 */
{
  unsigned char a[2] = {300, 1};
  return a[0];
}
