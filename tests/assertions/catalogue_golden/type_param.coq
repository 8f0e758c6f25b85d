exact:
  “ (P xs a ) ”
  &&  emp
not exact:
  “ (P xs a ) ”
entailment:
Definition type_param_self :=
forall (A: Type) (xs: (@list A)) (a: A)  (PreH1 : (P xs a )),
  TT && emp 
|--
  “ (P xs a ) ”
  &&  emp
.

pure:
forall (A: Type) (xs: (@list A)) (a: A)  (PreH1 : (P xs a )),
  (P xs a )
