/*@ Import Lean
  import Mathlib.Data.Int
  import	Std.Tactic
open Mathlib Extra
open Std */
/*@ Import Lean open Extra.Notation */
//@ Import Lean import Lib.One

struct T { int c; };
struct S { int a; struct T b; };

int get(struct S *s)
  /*@ Require s != 0
      Ensure __return == 0 */
  ;
