/* Locals of every shape get their undefined storage and lose it again; the
   entry state is what is left and meets the postcondition. */
enum color { RED, GREEN };
struct point { int x; int y; };
struct buffer { int len; unsigned char data[4]; };
union word { int i; unsigned char b; };

void shapes(int *p)
  /*@ Require *p == 7
      Ensure *p == 7 */
{
  int n;
  int *q;
  int a[4];
  unsigned char c[4];
  enum color e[2];
  struct point pts[3];
  struct point pt;
  struct buffer buf;
  union word w;
}
