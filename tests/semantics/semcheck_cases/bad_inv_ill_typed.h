/* A loop invariant of a function without specifications is still checked,
   once, as written. */
int f(int n) {
  int i = 0;
  /*@ Inv i == emp */
  while (i < n) {
    i++;
  }
  return i;
}
