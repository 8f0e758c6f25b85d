/* Redeclares tag S at file, function and block scope, so each initializer depends on the innermost
   S. */
struct S { int a; };
int h(void) {
  struct S { long b; long c; };
  union U { int i; char ch; };
  /* C follows B, so it is 6. */
  enum E { A, B = 5, C };
  struct Later;
  union ULater;
  enum ELater;
  {
    struct S { char d; };
    struct S inner = {1};
  }
  struct S outer = {1, 2};
  struct { int z; } anon = {7};
  typedef struct { int w; } W;
  W wv = {8};
  return C;
}
int after(void) {
  struct S s = {3};
  return s.a;
}
