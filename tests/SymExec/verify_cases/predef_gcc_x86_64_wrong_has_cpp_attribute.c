// expect: failed
// args: --arch 64 --endian little
/* False twin: f_has_cpp_attribute claims the branch the compiler does not take. */
int f_has_cpp_attribute()
  /*@ Require emp
      Ensure __return == 2 */
{
#ifdef __has_cpp_attribute
  return 1;
#else
  return 2;
#endif
}
