// expect: failed
/* A write into a string literal is undefined: its storage is never turned
   into writable cells, so the write is refused, whatever the contract. */
int overwrite(int m)
  /*@ With (M : String -> Z)
      Require GlobalStrings(M)
      Ensure __return == 120 &&
             exists l, CharArray::full(M("ab"), StringLength("ab") + 1, l) *
                       GlobalStrings_missing(M, cons("ab", nil)) */
{
  char *s = "ab";
  s[0] = 120;
  return s[0];
}
