exact:
  “ (ext = ext_2) ” &&
  “ (P Foo.f' Foo_2) ”
  &&  emp
not exact:
  “ (ext = ext_2) ” &&
  “ (P Foo.f' Foo_2) ”
entailment:
forall (ext_2 : Int) (Foo_2 : Int) ,
forall (PreH1 : (ext = ext_2)) (PreH2 : (P Foo.f' Foo_2)) ,
  TT && emp 
|--
  “ (ext = ext_2) ” &&
  “ (P Foo.f' Foo_2) ”
  &&  emp
