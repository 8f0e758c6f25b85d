/* Without a C rules module the Spec type stands alone. */
int id(int x)
  /*@ Require emp
      Ensure __return == x */
  ;
