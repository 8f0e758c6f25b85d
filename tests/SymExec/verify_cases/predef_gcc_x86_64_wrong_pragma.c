// expect: failed
// args: --arch 64 --endian little
/* False twin: f_pragma claims the branch the compiler does not take. */
int f_pragma()
  /*@ Require emp
      Ensure __return == 2 */
{
#ifdef _Pragma
  return 1;
#else
  return 2;
#endif
}
