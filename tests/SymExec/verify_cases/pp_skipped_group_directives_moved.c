// expect: failed
/* False twin of pp_skipped_group_directives: the line a #line of the
   skipped group would give. */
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
  /*@ Require emp Ensure __return == 205 */
{
  return __LINE__;
}
