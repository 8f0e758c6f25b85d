// expect: failed
// args: --arch 64 --endian little
/* An error inside a predefined macro's body is reported where it is used. */
int f(void) { return sizeof(__SIZE_TYPE__); }
