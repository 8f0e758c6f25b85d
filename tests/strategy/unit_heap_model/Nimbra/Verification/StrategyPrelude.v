(* A model of the connectives of the strategy soundness statements in which
   statements can be proved or refuted: separation logic over the one-point
   heap, where emp and TT hold, P ** Q is P /\ Q, P -* Q is P -> Q and
   P |-- Q is P -> Q. Every entailment of separation logic holds in it, so a
   statement refuted here is no lemma of any separation logic; a statement
   proved here holds in this model only. Only the names of the statements the
   model's checks compile are defined. *)
From Coq Require Export ZArith Lia.
Open Scope Z_scope.

Declare Scope kyt.

Definition Assertion := Prop.
Definition emp : Assertion := True.
Definition TT : Assertion := True.
Definition sepcon (P Q : Assertion) : Assertion := P /\ Q.
Definition andp (P Q : Assertion) : Assertion := P /\ Q.
Definition orp (P Q : Assertion) : Assertion := P \/ Q.
Definition wand (P Q : Assertion) : Assertion := P -> Q.
Definition coq_prop (P : Prop) : Assertion := P.
Definition exp {A : Type} (f : A -> Assertion) : Assertion := exists a, f a.
Definition allp {A : Type} (f : A -> Assertion) : Assertion := forall a, f a.
Definition derivable1 (P Q : Assertion) : Prop := P -> Q.

Notation "“ P ”" := (coq_prop P) (at level 0, P at level 200) : kyt.
Notation "P ** Q" := (sepcon P Q) (at level 31, left associativity) : kyt.
Notation "P && Q" := (andp P Q) (at level 40, left associativity) : kyt.
Notation "P || Q" := (orp P Q) (at level 50, left associativity) : kyt.
Notation "P -* Q" := (wand P Q) (at level 55, right associativity) : kyt.
Notation "'EX' x .. y , P" := (exp (fun x => .. (exp (fun y => P)) ..))
  (at level 65, x binder, y binder, right associativity) : kyt.
Notation "'ALL' x .. y , P" := (allp (fun x => .. (allp (fun y => P)) ..))
  (at level 65, x binder, y binder, right associativity) : kyt.
Notation "P |-- Q" := (derivable1 P Q) (at level 70, no associativity) : kyt.

Module naive_C_Rules. End naive_C_Rules.

Ltac unfold_model :=
  unfold derivable1, sepcon, andp, orp, wand, coq_prop, exp, allp, emp, TT in *.
