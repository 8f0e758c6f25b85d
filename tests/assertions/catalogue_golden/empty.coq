exact:
  TT && emp 
not exact:
  TT 
entailment:
Definition empty_self :=
  TT && emp 
|--
  TT && emp 
.

pure:
