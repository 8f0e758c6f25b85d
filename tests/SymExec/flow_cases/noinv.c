/* A loop without invariant: the branches that come round again were never
   matched by an annotation. */
void spin(int n)
  /*@ Require 0 <= n && n < 100
      Ensure emp */
{
  int i = 0;
  while (i < n) {
    i = i + 1;
  }
}
