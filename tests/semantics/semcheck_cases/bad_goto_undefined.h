/* The goto names a label that the function does not define. */
void f(void) {
  goto nowhere;
}
