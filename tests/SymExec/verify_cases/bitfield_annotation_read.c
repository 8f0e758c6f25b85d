// expect: failed
/* The width of f is dropped, so a model of f as a whole unsigned int would
   prove this, while the compiled program keeps 9 & 7 == 1: the annotation
   that reads f stops the run. */
struct B { unsigned int f : 3; };
void set9(struct B *p) /*@ Require p->f == 0 Ensure p->f == 9 */ { p->f = 9; }
