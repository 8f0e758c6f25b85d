(* The statements of the corpus's instantiate rule and of its unsound twin
   in the one-point-heap model: instantiate(x -> e) for a target x == e holds,
   instantiate(x -> (e + 1)) is refuted. *)
From Nimbra.Verification Require Import StrategyPrelude.
Require Import user_rule_inst_strategy_goal user_rule_inst_witness_strategy_goal.

Lemma witness_e_holds : user_rule_inst_strategy1.
Proof.
  unfold user_rule_inst_strategy1; unfold_model; intuition.
Qed.

Lemma witness_e_plus_one_fails : ~ user_rule_inst_witness_strategy1.
Proof.
  unfold user_rule_inst_witness_strategy1; unfold_model; intro statement.
  destruct (statement (conj I I)) as [_ right].
  destruct (right 0 (conj I I)) as [[_ wrong] _].
  lia.
Qed.
