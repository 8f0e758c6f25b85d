/* Initializes scalars, arrays, structs and pointers, partly through typedef names. */
struct P { int x; int y; };
typedef struct P TP;
int f(int n) {
  int a = 1, b;
  char s[5] = "abcd";
  /* The length becomes 5, counting the terminating null. */
  char u[] = "text";
  int arr[3] = {1, 2, 3};
  struct P p = {1, 2};
  struct P q = p;
  TP t = {3, 4};
  TP *tp = &t;
  int *ptr = &a, **pp;
  typedef int I;
  I i = n;
  typedef struct P LP;
  LP lp = {5, 6};
  struct P ps[2] = {{1, 2}, {3, 4}};
  return a;
}
