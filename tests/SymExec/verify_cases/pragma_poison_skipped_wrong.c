// expect: failed
// args: --arch 64 --endian little
/* False twin of pragma_poison_skipped. */
#define pz 5
#define M pz
#pragma GCC poison pz
#if 0
int pz;
#endif
int f()
  /*@ Require emp
      Ensure __return == 5 */
{
  return 3;
}
