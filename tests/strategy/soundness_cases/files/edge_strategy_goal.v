From Nimbra.Verification Require Import StrategyPrelude.
Import naive_C_Rules.
Local Open Scope kyt.

Definition edge_strategy1 :=
  forall (x : Z) (p : Z),
    TT &&
    emp **
    ((poly_store FET_int p x))
    |--
    (
    TT &&
    emp
    ) ** (
    ALL (y : Z),
      TT &&
      (“ (x = y) ”) &&
      emp -*
      TT &&
      emp **
      ((poly_store FET_int p y))
      ).

Definition edge_strategy2 :=
  forall (p : Z),
    TT &&
    (“ (p > 0) ”) &&
    emp **
    ((poly_undef_store FET_int p))
    |--
    (
    TT &&
    (“ (p > 0) ”) &&
    emp
    ) ** (
    TT &&
    emp -*
    TT &&
    emp
    ).

Definition edge_strategy5 :=
  forall (x : Z) (p : Z),
    TT &&
    emp **
    ((poly_store FET_int p x))
    |--
    (
    TT &&
    emp
    ) ** (
    TT &&
    emp -*
    TT &&
    emp
    ).

Definition edge_strategy3 :=
  TT &&
  (“ (dup_data_at_error_prop) ”) &&
  emp
  |--
  (
  TT &&
  emp
  ) ** (
  TT &&
  emp -*
  TT &&
  emp
  ).

Definition edge_strategy4 :=
  forall (A : Type) (l : (@list A)) (k : (@list A)) `((@Inhabited A)),
    TT &&
    (“ (l = k) ”) &&
    emp
    |--
    (
    TT &&
    (“ (l = k) ”) &&
    emp
    ) ** (
    ALL (v : A) (i : Z),
      TT &&
      emp -*
      TT &&
      (“ (v = (Znth i l inhabitant)) ”) &&
      emp
      ).

Definition edge_strategy6 :=
  TT &&
  emp
  |--
  (
  TT &&
  emp
  ) ** (
  ALL (B : Type) (v : B) (l : (@list B)) (i : Z) (_ : (@Inhabited B)) (m : (@list B)),
    TT &&
    emp -*
    TT &&
    (“ (l = m) ”) &&
    (“ (v = (Znth i l inhabitant)) ”) &&
    emp
    ).

Definition edge_strategy7 :=
  forall (x : Z) (p : Z),
    TT &&
    emp **
    ((poly_store FET_int p x))
    |--
    EX (y : Z),
      (
      TT &&
      (“ (y = (x ÷ 2)) ”) &&
      emp **
      ((poly_store FET_int p y))
      ) ** (
      TT &&
      emp -*
      TT &&
      emp
      ).

Module Type edge_Strategy_Correct.

  Axiom edge_strategy1_correctness : edge_strategy1.
  Axiom edge_strategy2_correctness : edge_strategy2.
  Axiom edge_strategy5_correctness : edge_strategy5.
  Axiom edge_strategy3_correctness : edge_strategy3.
  Axiom edge_strategy4_correctness : edge_strategy4.
  Axiom edge_strategy6_correctness : edge_strategy6.
  Axiom edge_strategy7_correctness : edge_strategy7.

End edge_Strategy_Correct.
