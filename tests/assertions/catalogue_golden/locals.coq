exact:
  “ (p = 0) ”
  &&  ((( &( "p" ) )) # Int  |-> v)
not exact:
  “ (p = 0) ”
  &&  ((( &( "p" ) )) # Int  |-> v)
** TT
entailment:
Definition locals_self :=
forall (p: Z) (v: Z)  (PreH1 : (p = 0)),
  ((( &( "p" ) )) # Int  |-> v)
|--
  “ (p = 0) ”
  &&  ((( &( "p" ) )) # Int  |-> v)
.

pure:
forall (p: Z) (v: Z)  (PreH1 : (p = 0)),
  (p = 0)
