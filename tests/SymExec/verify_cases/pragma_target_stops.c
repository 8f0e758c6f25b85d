// expect: failed
// args: --arch 64 --endian little
/* GCC target("no-sse2") undefines __SSE2__ in gcc; the front end stops. */
#pragma GCC target("no-sse2")
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef __SSE2__
  return 1;
#else
  return 2;
#endif
}
