/* A loop without invariant: the branches that come round again were never
   matched by an annotation, and the run stops. */
int count(int n)
  /*@ Require 0 <= n && n < 10
      Ensure emp */
{
  int i;
  i = 0;
  while (i < n) {
    i = i + 1;
  }
  return i;
}
