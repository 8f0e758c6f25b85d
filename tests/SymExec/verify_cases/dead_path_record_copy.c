// expect: unproved
// args: --arch 64 --endian little
/* As dead_path_read, with a copy of a whole struct through pointers never
   given memory on the path that cannot be taken. */
struct S {
  int a;
};

int f(unsigned long y, struct S *p, struct S *q)
  /*@ Require y == 9097459664169995604
      Ensure __return == 0 */
{
  unsigned char b = y ^ y;
  if (b == 2) {
    *p = *q;
  }
  return 0;
}
