exact:
  “ (P xs a) ”
  &&  emp
not exact:
  “ (P xs a) ”
entailment:
forall (A : Type) (xs : (List (A))) (a : (A)) ,
forall (PreH1 : (P xs a)) ,
  TT && emp 
|--
  “ (P xs a) ”
  &&  emp
