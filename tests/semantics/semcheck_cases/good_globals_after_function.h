/* A global and a typedef declared after one function body are used by the next function. */
int f(int x) {
  return x;
}
int g;
typedef int T;
T later(void) { return g; }
