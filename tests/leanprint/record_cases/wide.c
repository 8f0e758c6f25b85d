/* Wide integers, floating types, a _Bool, a pointer and arrays together. */
struct W {
  long long q[2];
  long l;
  unsigned long ul;
  __int128 big;
  unsigned __int128 ubig;
  float f;
  double d;
  long double ld;
  _Bool b;
  char *p;
  short s[2];
  long la[2];
};
