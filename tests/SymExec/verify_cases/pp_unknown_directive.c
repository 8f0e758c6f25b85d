// expect: failed
/* An unknown directive in an active group stops with its name. */
#frobnicate now
int f(void)
  /*@ Require emp Ensure __return == 0 */
{
  return 0;
}
