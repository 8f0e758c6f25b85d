/* With variables, and a polymorphic With type that needs a kind binder. */
int get(int *p)
  /*@ With v w
      Require *p == v && w == v + 1
      Ensure __return == v && *p == v */
  ;

int keep(void *p)
  /*@ With {A} (v : A) (f : A -> Z)
      Require f(v) == 0
      Ensure f(v) == __return */
  ;
