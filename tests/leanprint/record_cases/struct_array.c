/* An array of three structs, which needs P complete before Poly. */
struct P { int x; int y; };
struct Poly { struct P pts[3]; int n; };
