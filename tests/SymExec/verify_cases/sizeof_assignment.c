// expect: failed
// args: --arch 64 --endian little
/* C takes an assignment in parentheses after sizeof (not evaluated); here
   assignment is a statement of its own, and the form is named. */
int f(int x)
  /*@ Require emp
      Ensure emp */
{
  unsigned char uc;
  return sizeof(uc = 5);
}
