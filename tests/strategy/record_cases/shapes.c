/* Struct shapes for `tool_strategy record`. */

struct point { int x; int y; };

struct buf { int len; char data[8]; };

struct inner { int a; unsigned char b; };
struct outer { struct inner in; int tail; };

union num { int i; unsigned u; };
struct tagged { int tag; union num val; };

enum color { RED, GREEN };
struct misc { int *ptr; enum color c; };

struct longs { long l; unsigned long ul; };

struct real { double d; int n; };

struct reals { double ds[4]; float fs[2]; };

struct pts { struct point ps[3]; int n; };

typedef struct { int u; int v; } pair;

struct keywords { int at; int store; int PTR; };

struct empty { };

/* An array of arrays gets no record rules, and holds_grid below is skipped as well because it
   contains this struct. */
struct grid { int cells[2][3]; };

struct wide { long double ws[2]; };

struct holds_grid { struct grid g; int k; };

struct one { int only; };

struct upoint /*@ field_strategy update */ { int x; int y; };

struct store { int at; };

struct holds_reals { struct reals r; int k; };

/* The negative enumerator makes this enum's cells I32, where color, without one, gets U32; moves
   holds both to show the difference. */
enum step { BACK = -1, AHEAD };
struct moves { enum step s; enum step ss[2]; enum color cs[2]; };
