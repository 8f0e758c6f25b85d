exact:
  “ (ext = ext_2) ”
  &&  “ (P f Foo_2 ) ”
  &&  emp
not exact:
  “ (ext = ext_2) ”
  &&  “ (P f Foo_2 ) ”
entailment:
Definition extern_symbols_self :=
forall (ext_2: Z) (Foo_2: Z)  (PreH1 : (ext = ext_2)) (PreH2 : (P f Foo_2 )),
  TT && emp 
|--
  “ (ext = ext_2) ”
  &&  “ (P f Foo_2 ) ”
  &&  emp
.

pure:
forall (ext_2: Z) (Foo_2: Z)  (PreH1 : (ext = ext_2)) (PreH2 : (P f Foo_2 )),
  (ext = ext_2)
