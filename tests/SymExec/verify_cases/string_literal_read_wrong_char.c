// expect: failed
/* The character claimed is the literal's second one. */
int first(int m)
  /*@ With (M : String -> Z)
      Require GlobalStrings(M)
      Ensure __return == 98 &&
             store_stringLit(M("ab"), "ab") * GlobalStrings_missing(M, cons("ab", nil)) */
{
  char *s = "ab";
  return s[0];
}
