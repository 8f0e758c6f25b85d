/* A struct box local to one function, then a different file-scope struct with the same tag. */
int area(int w, int h) {
  struct box { int w; int h; } b;
  b.w = w;
  b.h = h;
  return b.w * b.h;
}
struct box { long side; };
long side(struct box *b) { return b->side; }
