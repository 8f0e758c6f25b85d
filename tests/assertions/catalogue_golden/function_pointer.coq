exact:
(  “ (y = 3) ”
  &&  emp
&&
(func_ptr_spec v (fun F =>
HoareFun ([i32], i32)%ctype
  (fun a =>
  (“ (P a w ) ”
  &&  emp))
  (fun a