/* An object needs a complete type, but struct S is only declared. */
struct S;
struct S s;
