// expect: unproved
/* False twin of record_member_no_bitfield: the member holds 9, not 10. */
struct B { unsigned int f; };
void set9(struct B *p) /*@ Require p->f == 0 Ensure p->f == 10 */ { p->f = 9; }
