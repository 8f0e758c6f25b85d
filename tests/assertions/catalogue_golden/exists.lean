exact:
  EX r : Recordpoint, EX e : Int,
  “ (y = e) ”
  &&  emp
not exact:
  EX r : Recordpoint, EX e : Int,
  “ (y = e) ”
entailment:
forall (y : Int) (r : Recordpoint) (e : Int) ,
forall (PreH1 : (y = e)) ,
  TT && emp 
|--
  EX r : Recordpoint, EX e : Int,
  “ (y = e) ”
  &&  emp
