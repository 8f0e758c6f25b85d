exact:
  “ forall (x_2 : Z), (x_2 = y) ”
  &&  “ (x = 2) ”
  &&  emp
not exact:
  “ forall (x_2 : Z), (x_2 = y) ”
  &&  “ (x = 2) ”
entailment:
Definition quantifier_self :=
forall (y: Z) (x: Z)  (PreH1 : forall (x_2 : Z), (x_2 = y)) (PreH2 : (x = 2)),
  TT && emp 
|--
  “ forall (x_2 : Z), (x_2 = y) ”
  &&  “ (x = 2) ”
  &&  emp
.

pure:
forall (y: Z) (x: Z)  (PreH1 : forall (x_2 : Z), (x_2 = y)) (PreH2 : (x = 2)),
  forall (x_2 : Z), (x_2 = y)
