exact:
(  “ (y = 3) ”
  &&  emp &&
(naive_C_Rules.func_ptr_spec v (fun F =>
naive_C_Rules.HoareFun ([(CT_basic (CT_int Signed I32))], (CT_basic (CT_int Signed I32)))
(fun (a : Int) =>
  (“ (P a w) ”
  &&  emp))
(fun (a : Int) (_ : Unit) =>
  (TT && emp )) F)))
not exact:
(  “ (y = 3) ” &&
(naive_C_Rules.func_ptr_spec v (fun F =>
naive_C_Rules.HoareFun ([(CT_basic (CT_int Signed I32))], (CT_basic (CT_int Signed I32)))
(fun (a : Int) =>
  (“ (P a w) ”
  &&  emp))
(fun (a : Int) (_ : Unit) =>
  (TT && emp )) F)))
entailment:
forall (y : Int) (v : Int) (w : Int) ,
forall (PreH1 : (y = 3)) ,
(  TT && emp  &&
(naive_C_Rules.func_ptr_spec v (fun F =>
naive_C_Rules.HoareFun ([(CT_basic (CT_int Signed I32))], (CT_basic (CT_int Signed I32)))
(fun (a : Int) =>
  (“ (P a w) ”
  &&  emp))
(fun (a : Int) (_ : Unit) =>
  (TT && emp )) F)))
|--
(  “ (y = 3) ”
  &&  emp &&
(naive_C_Rules.func_ptr_spec v (fun F =>
naive_C_Rules.HoareFun ([(CT_basic (CT_int Signed I32))], (CT_basic (CT_int Signed I32)))
(fun (a : Int) =>
  (“ (P a w) ”
  &&  emp))
(fun (a : Int) (_ : Unit) =>
  (TT && emp )) F)))
