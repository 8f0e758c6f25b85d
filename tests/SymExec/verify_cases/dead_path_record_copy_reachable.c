// expect: failed
// args: --arch 64 --endian little
/* Twin of dead_path_record_copy: the path that copies is taken. */
struct S {
  int a;
};

int f(unsigned long y, struct S *p, struct S *q)
  /*@ Require y == 9097459664169995604
      Ensure __return == 0 */
{
  unsigned char b = y - y;
  if (b == 0) {
    *p = *q;
  }
  return 0;
}
