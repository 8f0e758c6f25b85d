(* Test stub: the real-number library under the root the generated files
   name; Debian's Coq roots its library at Coq. *)
From Coq Require Export Reals.
