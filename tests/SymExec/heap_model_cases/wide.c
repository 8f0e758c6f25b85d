/* Fields of the widest scalars: signed and unsigned 128-bit, long double, long long. */
struct W { __int128 s; unsigned __int128 u; long double ld; long long ll; };
