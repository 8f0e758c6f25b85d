// expect: proved
/* A skipped group reads only the names of directives: none of these is
   read, and the line counter stays where it is. */
#ifdef NEVER
#warning "not this way"
#ident "x"
#sccs x
#assert machine(x)
#include_next <nothing.h>
#frobnicate
#line x
#line 100
# 200 "other.c"
#define 3
#endif
int f(void)
  /*@ Require emp Ensure __return == 19 */
{
  return __LINE__;
}
