exact:
  “ (n = (m + y)) ”
  &&  emp
not exact:
  “ (n = (m + y)) ”
entailment:
forall (n : Int) (y : Int) (m : Int) ,
forall (PreH1 : (n = (m + y))) ,
  TT && emp 
|--
  “ (n = (m + y)) ”
  &&  emp
