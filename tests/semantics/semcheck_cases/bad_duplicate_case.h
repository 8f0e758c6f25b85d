/* One switch holds two case labels with the same value, 1. */
int f(int x) {
  switch (x) {
    case 1:
      return 1;
    case 1:
      return 2;
  }
  return 0;
}
