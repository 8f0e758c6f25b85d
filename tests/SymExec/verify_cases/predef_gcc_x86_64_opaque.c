// expect: failed
// args: --arch 64 --endian little
/* A predefined name whose value only the compile knows stops where it is
   expanded. */
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef __DATE__
  return sizeof(__DATE__) == 12;
#else
  return 2;
#endif
}
