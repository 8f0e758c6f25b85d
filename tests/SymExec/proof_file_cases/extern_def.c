/* Extern Coq items: an import, a definition and a scope. The definition
   stays in the goal file; the proof files repeat only the import and the
   scope, so the check module includes no name twice. */
/*@ Import Coq Require Import Coq.Bool.Bool */
/*@ Definition Coq Definition orvo_limit := 100 */
//@ Import Coq Local Open Scope Z_scope

int limit(int x)
  /*@ Require 0 <= x && x <= 100
      Ensure __return == x */
{
  return x;
}
