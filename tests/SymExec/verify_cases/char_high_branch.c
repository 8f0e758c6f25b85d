// expect: proved
/* '\x80' < 0 holds, so the branch that reads *z is the one taken: with the
   cell owned the function returns its value. */
int dropped(int *z)
  /*@ With v
      Require data_at(z, int, v)
      Ensure __return == v && data_at(z, int, v) */
{
  if ('\x80' < 0) return *z;
  return 0;
}
