/* A union used by value: the Coq heap model defines its predicate, the Lean
   files stop with the limitation's message. */
union num {
  int i;
  unsigned u;
};

int first(union num n)
  /*@ Require emp
      Ensure emp */
{
  return 0;
}
