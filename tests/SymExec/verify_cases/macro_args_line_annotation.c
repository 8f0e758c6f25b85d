// expect: failed
/* A line annotation inside a macro call's arguments is a comment to the
   compiler too. */
#define G(a, b) a

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return G(1, //@ ) , (
           2);
}
