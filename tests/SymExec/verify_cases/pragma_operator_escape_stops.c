// expect: failed
// args: --arch 64 --endian little
/* gcc undoes only \" and \\ in _Pragma's string: "\x6fnce" is no once for
   it, so a header of this line is read each time it is included. The front
   end stops at such an escape. */
_Pragma("\x6fnce")
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
