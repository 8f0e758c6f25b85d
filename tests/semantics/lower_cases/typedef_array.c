/* Array typedefs at file and block scope supply the lengths. */
typedef int A[3];
int m(void) {
  A x = {1, 2, 3};
  typedef char B[2];
  B y = {'a', 'b'};
  A *p = 0;
  return x[0];
}
