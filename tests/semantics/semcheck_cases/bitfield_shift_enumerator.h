// A bit-field width with a shift is checked in the environment of the
// parse: the enumerator resolves.
enum E { N = 2 };
struct P { int x : N << 1; };
