From Nimbra.Verification Require Import StrategyPrelude.
From Orvo.Rules Require Import edge_strategy_goal.
Import naive_C_Rules.
Local Open Scope kyt.

Lemma edge_strategy1_correctness : edge_strategy1.
  pre_process_default.
Admitted.

Lemma edge_strategy2_correctness : edge_strategy2.
  pre_process_default.
Admitted.

Lemma edge_strategy5_correctness : edge_strategy5.
  pre_process_default.
Admitted.

Lemma edge_strategy3_correctness : edge_strategy3.
  pre_process_default.
Admitted.

Lemma edge_strategy4_correctness : edge_strategy4.
  pre_process_default.
Admitted.

Lemma edge_strategy6_correctness : edge_strategy6.
  pre_process_default.
Admitted.

Lemma edge_strategy7_correctness : edge_strategy7.
  pre_process_default.
Admitted.
