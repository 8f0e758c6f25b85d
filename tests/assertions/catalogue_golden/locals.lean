exact:
  “ (p = (0 : Int)) ”
  &&  ((( &( "p" ) )) # Int |-> (v))
not exact:
  “ (p = (0 : Int)) ”
  &&  ((( &( "p" ) )) # Int |-> (v))
** TT
entailment:
forall (p : Int) (v : Int) ,
forall (PreH1 : (p = (0 : Int))) ,
  ((( &( "p" ) )) # Int |-> (v))
|--
  “ (p = (0 : Int)) ”
  &&  ((( &( "p" ) )) # Int |-> (v))
