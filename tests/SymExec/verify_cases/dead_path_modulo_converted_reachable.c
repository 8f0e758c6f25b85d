// expect: failed
// args: --arch 64 --endian little
/* Twin of dead_path_modulo_converted: the branch is taken. */
long f(int x, unsigned long y)
  /*@ Require x == 1 && y == 17774178385189586922
      Ensure __return == 0 */
{
  unsigned int e = (x != 1) ? 5 : (x % 0);
  return 0;
}
