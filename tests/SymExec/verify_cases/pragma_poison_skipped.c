// expect: proved
// args: --arch 64 --endian little
/* A poisoned name in a skipped group is no use, as for gcc; a macro defined
   before the poison is undefined by it. */
#define pz 5
#define M pz
#pragma GCC poison pz
#if 0
int pz;
#endif
int f()
  /*@ Require emp
      Ensure __return == 3 */
{
  return 3;
}
