/* A return without a value appears in a function returning int. */
int f(int x) {
  if (x) return;
  return x;
}
