// A bit-field width shifting an enumerator past the width of int.
enum E { N = 2 };
struct P { int x : N << 40; };
