/* A function returning void has a return statement with a value. */
void f(int x) {
  return x;
}
