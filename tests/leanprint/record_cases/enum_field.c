/* An array of enums and a typedef of int as fields. */
enum color { RED, GREEN };
typedef int myint;
struct C { enum color c[2]; myint m; };
