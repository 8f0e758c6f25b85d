/* --CRules names the module of the Spec type, whatever --no-CRules says. */
int id(int x)
  /*@ Require emp
      Ensure __return == x */
  ;
