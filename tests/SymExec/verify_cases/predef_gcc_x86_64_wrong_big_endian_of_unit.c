// expect: failed
// args: --arch 64 --endian little
/* False twin: f_big_endian_of_unit claims the branch the compiler does not take. */
int f_big_endian_of_unit()
  /*@ Require emp
      Ensure __return == 1 */
{
#undef __BIG_ENDIAN__
#ifdef __BIG_ENDIAN__
  return 1;
#else
  return 2;
#endif
}
