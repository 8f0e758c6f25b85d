// expect: failed
/* No annotation names the bit-field, but the body writes and reads it
   (compiled: 1): the member access stops the run. */
struct B { int a; unsigned int f : 3; };
int nine(void) /*@ Require emp Ensure __return == 9 */ { struct B s; s.f = 9; return s.f; }
