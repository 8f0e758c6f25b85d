exact:
  “ (n = (m + y )) ”
  &&  emp
not exact:
  “ (n = (m + y )) ”
entailment:
Definition pre_state_self :=
forall (n: Z) (y: Z) (m: Z)  (PreH1 : (n = (m + y ))),
  TT && emp 
|--
  “ (n = (m + y )) ”
  &&  emp
.

pure:
forall (n: Z) (y: Z) (m: Z)  (PreH1 : (n = (m + y ))),
  (n = (m + y ))
