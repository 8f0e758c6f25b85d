/*@ Import Coq Foo.Bar Baz
  Qux */
//@ Import Lean Mathlib.Data  X
/*@ Import Coq a'b c::d e */
//@ Import Lean q r
int x;
