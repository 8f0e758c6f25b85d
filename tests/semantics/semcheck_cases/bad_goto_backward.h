/* The goto after the loop jumps back to a label inside its body. */
void f(int x) {
  while (x) {
  again:
    x--;
  }
  goto again;
}
