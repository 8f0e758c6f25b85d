// expect: failed
/* f keeps 3 bits of 9 (compiled: 1) and g 4 bits as a signed member
   (compiled: -7): the brace initialiser of a struct with bit-fields stops the
   run. */
struct BF { unsigned f : 3; int g : 4; };
int width(int v) /*@ Require v == 9 Ensure __return == 9 */ { struct BF s = {v, v}; return s.f; }
