// expect: failed
/* The ")" and "(" of an annotation inside a call are no parentheses to the
   compiler: K(...) is one call, 10 (reading them would give 20). */
#define K(a) 10

int f(void)
  /*@ Require emp
      Ensure __return == 20 */
{
  return K(/*@ ) + K( */ 1);
}
