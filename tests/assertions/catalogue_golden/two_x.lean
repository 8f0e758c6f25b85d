exact:
  “ (x = (x_2 + 1)) ”
  &&  emp
not exact:
  “ (x = (x_2 + 1)) ”
entailment:
forall (x : Int) (x_2 : Int) ,
forall (PreH1 : (x = (x_2 + 1))) ,
  TT && emp 
|--
  “ (x = (x_2 + 1)) ”
  &&  emp
