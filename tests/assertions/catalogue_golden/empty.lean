exact:
  TT && emp 
not exact:
  TT 
entailment:
  TT && emp 
|--
  TT && emp 
