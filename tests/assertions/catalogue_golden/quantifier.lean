exact:
  “ forall (x_2 : Int), (x_2 = y) ” &&
  “ (x = 2) ”
  &&  emp
not exact:
  “ forall (x_2 : Int), (x_2 = y) ” &&
  “ (x = 2) ”
entailment:
forall (y : Int) (x : Int) ,
forall (PreH1 : forall (x_2 : Int), (x_2 = y)) (PreH2 : (x = 2)) ,
  TT && emp 
|--
  “ forall (x_2 : Int), (x_2 = y) ” &&
  “ (x = 2) ”
  &&  emp
