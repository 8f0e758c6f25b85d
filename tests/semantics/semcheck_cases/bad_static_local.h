/* The local count has static storage, so it would outlive the call. */
int f(int x) {
  static int count;
  return x;
}
