// expect: proved
/* #warning prints its text and the unit goes on; #ident and #sccs are read. */
#warning "check this"
#ident "v1"
#sccs "v2"
int f(void)
  /*@ Require emp Ensure __return == 1 */
{
  return 1;
}
