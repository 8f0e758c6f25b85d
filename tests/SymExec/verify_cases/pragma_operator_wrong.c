// expect: failed
// args: --arch 64 --endian little
/* False twin of pragma_operator: f claims 4. */
_Pragma("GCC diagnostic push")
int f()
  /*@ Require emp
      Ensure __return == 4 */
{
  _Pragma("GCC diagnostic ignored \"-Wunused\"") return 3;
}
_Pragma("GCC diagnostic pop")
