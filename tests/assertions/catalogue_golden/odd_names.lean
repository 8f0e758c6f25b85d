exact:
  “ (P Z_2 fun_) ” &&
  “ (P fun__2 a_b) ” &&
  “ (P a_b_2 bad.name) ” &&
  “ («» = (0 : Int)) ”
  &&  emp
not exact:
  “ (P Z_2 fun_) ” &&
  “ (P fun__2 a_b) ” &&
  “ (P a_b_2 bad.name) ” &&
  “ («» = (0 : Int)) ”
entailment:
forall (Z_2 : Int) (fun_ : Int) (fun__2 : Int) (a_b : Int) (a_b_2 : Int) (bad.name : Int) («» : Int) ,
forall (PreH1 : (P Z_2 fun_)) (PreH2 : (P fun__2 a_b)) (PreH3 : (P a_b_2 bad.name)) (PreH4 : («» = (0 : Int))) ,
  TT && emp 
|--
  “ (P Z_2 fun_) ” &&
  “ (P fun__2 a_b) ” &&
  “ (P a_b_2 bad.name) ” &&
  “ («» = (0 : Int)) ”
  &&  emp
