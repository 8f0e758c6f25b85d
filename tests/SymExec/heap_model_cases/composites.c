/* Declares named, anonymous and incomplete composites with mixed field types. */
typedef unsigned int word;
enum color { RED, GREEN };
struct L { int v; struct L *next; word w; enum color c; char name[8]; };
struct { short s; } anon_s;
union { unsigned long long q; _Bool b; } anon_u;
struct Fwd;
