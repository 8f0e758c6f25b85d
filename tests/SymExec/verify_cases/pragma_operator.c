// expect: proved
// args: --arch 64 --endian little
/* _Pragma in code is a #pragma line: it adds nothing to the program. */
_Pragma("GCC diagnostic push")
int f()
  /*@ Require emp
      Ensure __return == 3 */
{
  _Pragma("GCC diagnostic ignored \"-Wunused\"") return 3;
}
_Pragma("GCC diagnostic pop")
