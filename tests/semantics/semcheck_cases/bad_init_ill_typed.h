/* The initializer multiplies a struct, while * needs arithmetic operands. */
struct s { int a; } v;
int g = v * 2;
