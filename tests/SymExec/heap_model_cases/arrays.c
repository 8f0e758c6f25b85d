/* Nests a struct array and a union inside one struct. */
struct A { int k; float f; };
union V { int i; unsigned int u; };
struct H { struct A items[3]; union V tag; };
