// expect: failed
// args: --arch 64 --endian little
/* GCC poison through _Pragma from a macro body, and a later #ifdef of the name. */
#define FORBID _Pragma("GCC poison pz")
FORBID
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef pz
  return 0;
#endif
  return 1;
}
