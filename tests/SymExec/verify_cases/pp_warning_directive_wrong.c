// expect: failed
/* False twin of pp_warning_directive. */
#warning "check this"
#ident "v1"
#sccs "v2"
int f(void)
  /*@ Require emp Ensure __return == 2 */
{
  return 1;
}
