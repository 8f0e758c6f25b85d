// expect: proved
/* Blanks and comments between a directive's tokens, the form feed and the
   vertical tab among them, and the null directive with a comment. */
# /* note */ define V 4
#define W 1
#define X 2
# /* c */
#if 0
int f(void) { return 0; }
#/**/else
int f(void)
  /*@ Require emp Ensure __return == 7 */
{
  return V + W + X;
}
#endif
