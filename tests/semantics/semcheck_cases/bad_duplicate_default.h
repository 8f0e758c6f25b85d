/* One switch holds two default labels, and C allows at most one. */
void f(int x) {
  switch (x) {
    default:
      break;
    default:
      break;
  }
}
