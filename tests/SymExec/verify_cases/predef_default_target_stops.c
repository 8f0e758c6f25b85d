// expect: failed
/* Under the default target (32-bit big-endian) the compiler is unknown:
   testing a name it predefines stops the run, naming the macro. */
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef __x86_64__
  return 1;
#else
  return 2;
#endif
}
