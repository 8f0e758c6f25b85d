exact:
  EX (r: Recordpoint)  (e: Z) ,
  “ (y = e) ”
  &&  emp
not exact:
  EX (r: Recordpoint)  (e: Z) ,
  “ (y = e) ”
entailment:
Definition exists_self :=
forall (y: Z) (r: Recordpoint) (e: Z)  (PreH1 : (y = e)),
  TT && emp 
|--
  EX (r: Recordpoint)  (e: Z) ,
  “ (y = e) ”
  &&  emp
.

pure:
forall (y: Z) (r: Recordpoint) (e: Z)  (PreH1 : (y = e)),
  (y = e)
