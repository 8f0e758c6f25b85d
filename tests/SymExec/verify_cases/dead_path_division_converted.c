// expect: unproved
// args: --arch 64 --endian little
/* y << 16 is never 40000 (its low 16 bits are 0), so the branch that
   divides by 0 is never taken; the solver reads << as an opaque operation and
   can neither refute that branch nor show it taken. Its conversion to
   unsigned int folds 1 / 0: the path keeps the value unconverted, and the
   division's obligation is left unproved. */
long f(int x, unsigned long y)
  /*@ Require x == 1 && y == 17774178385189586922
      Ensure __return == 0 */
{
  unsigned int e = ((y << 16) != 40000) ? 5 : (x / 0);
  return 0;
}
