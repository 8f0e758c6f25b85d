/* A declaration is the direct body of an if, where C's grammar requires a statement. */
int f(int x) {
  if (x)
    int y = 1;
  return x;
}
