/* A polymorphic With type. */
int keep(void *p)
  /*@ With {A} (v : A) (f : A -> Z)
      Require f(v) == 0
      Ensure f(v) == __return */
  ;
