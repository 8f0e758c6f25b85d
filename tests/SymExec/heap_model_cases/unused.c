/* A struct and a union that both name their single member a. */
struct N { int a; };
union M { int a; };
