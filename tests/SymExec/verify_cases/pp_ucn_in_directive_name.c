// expect: failed
/* A \u name in a directive is read by the compiler as the character it
   names; the front end stops. */
#define na 1
#ifdef na\u00efve
int g;
#endif
int f(void)
  /*@ Require emp Ensure __return == 0 */
{
  return 0;
}
