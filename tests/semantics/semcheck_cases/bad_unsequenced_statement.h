/* The subscript reads i while the right side modifies it, with no order between them. */
int f(int i) {
  int a[4];
  a[i] = i++;
  return i;
}
