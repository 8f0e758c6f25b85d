// expect: proved
/* A character of a string literal read under the global literal table: the
   literal's storage is taken out of the table and stays a literal. */
int first(int m)
  /*@ With (M : String -> Z)
      Require GlobalStrings(M)
      Ensure __return == 97 &&
             store_stringLit(M("ab"), "ab") * GlobalStrings_missing(M, cons("ab", nil)) */
{
  char *s = "ab";
  return s[0];
}
