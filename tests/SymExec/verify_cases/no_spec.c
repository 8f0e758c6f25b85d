// expect: nothing verified
/* Functions without specifications are skipped. */
int plain(int x) {
  return x;
}

void nothing(void) {
}
