// expect: failed
/* The layout gives each bit-field its whole type, so the struct would be 8
   bytes here; the compiler packs both members into 4. Measuring a type that
   holds a bit-field stops the run. */
struct BF { unsigned a : 3; unsigned b : 3; };
int size(void) /*@ Require emp Ensure __return == 8 */ { return sizeof(struct BF); }
