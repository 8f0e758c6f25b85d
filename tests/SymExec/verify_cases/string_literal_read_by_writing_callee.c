// expect: failed
/* A literal's character handed to a function that needs (and writes) a
   writable cell: the call's precondition is not met. */
void poke(char *p)
  /*@ With v
      Require data_at(p, char, v)
      Ensure data_at(p, char, 120) */
{
  *p = 120;
}

int overwrite(int m)
  /*@ With (M : String -> Z)
      Require GlobalStrings(M)
      Ensure __return == 0 &&
             exists l, CharArray::full(M("ab"), StringLength("ab") + 1, l) *
                       GlobalStrings_missing(M, cons("ab", nil)) */
{
  char *s = "ab";
  poke(s + 1);
  return 0;
}
