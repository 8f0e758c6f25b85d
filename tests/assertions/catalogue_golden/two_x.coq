exact:
  “ (x = (x_2 + 1 )) ”
  &&  emp
not exact:
  “ (x = (x_2 + 1 )) ”
entailment:
Definition two_x_self :=
forall (x: Z) (x_2: Z)  (PreH1 : (x = (x_2 + 1 ))),
  TT && emp 
|--
  “ (x = (x_2 + 1 )) ”
  &&  emp
.

pure:
forall (x: Z) (x_2: Z)  (PreH1 : (x = (x_2 + 1 ))),
  (x = (x_2 + 1 ))
