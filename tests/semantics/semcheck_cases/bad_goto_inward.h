/* The goto jumps forward to a label inside a loop not yet entered. */
void f(int x) {
  goto inner;
  while (x) {
  inner:
    x--;
  }
}
