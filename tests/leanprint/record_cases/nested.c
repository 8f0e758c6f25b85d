/* A struct held by value, so T must be defined first. */
struct T { int x; unsigned char y; };
struct S { int a; struct T b; };
