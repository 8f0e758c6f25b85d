/* C fixes no order between the two increments of i in one initializer list. */
int f(int i) {
  int a[2] = { i++, i++ };
  return a[0];
}
