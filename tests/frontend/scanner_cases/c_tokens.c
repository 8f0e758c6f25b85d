/* Mixes keywords with near-keywords such as intx, and longest-match operators. */
int intx auto bool __inline __volatile__ __asm;
a += b <<= c >>= d ... e -> f ? g : h;
ab
:: x ~y != z % w |= q ^= r &= s;
