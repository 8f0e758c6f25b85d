exact:
  “ (P Z_2 fun_ ) ”
  &&  “ (P fun__2 a_b ) ”
  &&  “ (P a_b_2 bad.name ) ”
  &&  “ ( = 0) ”
  &&  emp
not exact:
  “ (P Z_2 fun_ ) ”
  &&  “ (P fun__2 a_b ) ”
  &&  “ (P a_b_2 bad.name ) ”
  &&  “ ( = 0) ”
entailment:
Definition odd_names_self :=
forall (Z_2: Z) (fun_: Z) (fun__2: Z) (a_b: Z) (a_b_2: Z) (bad.name: Z) (: Z)  (PreH1 : (P Z_2 fun_ )) (PreH2 : (P fun__2 a_b )) (PreH3 : (P a_b_2 bad.name )) (PreH4 : ( = 0)),
  TT && emp 
|--
  “ (P Z_2 fun_ ) ”
  &&  “ (P fun__2 a_b ) ”
  &&  “ (P a_b_2 bad.name ) ”
  &&  “ ( = 0) ”
  &&  emp
.

pure:
forall (Z_2: Z) (fun_: Z) (fun__2: Z) (a_b: Z) (a_b_2: Z) (bad.name: Z) (: Z)  (PreH1 : (P Z_2 fun_ )) (PreH2 : (P fun__2 a_b )) (PreH3 : (P a_b_2 bad.name )) (PreH4 : ( = 0)),
  (P Z_2 fun_ )
