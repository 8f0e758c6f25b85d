/* The labels differ as written but meet once converted to unsigned int, where -1 becomes
   4294967295. */
int f(unsigned int x) {
  switch (x) {
    case -1:
      return 1;
    case 4294967295u:
      return 2;
  }
  return 0;
}
