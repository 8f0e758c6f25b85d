/* A union held by value as a struct's only field. */
union U { int i; float f; };
struct H { union U u; };
