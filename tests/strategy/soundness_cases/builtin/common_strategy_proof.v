From Nimbra.Verification Require Import StrategyPrelude.
Require Import common_strategy_goal.
Import naive_C_Rules.
Local Open Scope kyt.

Lemma common_strategy0_correctness : common_strategy0.
  pre_process_default.
Admitted.

Lemma common_strategy1_correctness : common_strategy1.
  pre_process_default.
Admitted.

Lemma common_strategy6_correctness : common_strategy6.
  pre_process_default.
Admitted.

Lemma common_strategy19_correctness : common_strategy19.
  pre_process_default.
Admitted.

Lemma common_strategy20_correctness : common_strategy20.
  pre_process_default.
Admitted.

Lemma common_strategy21_correctness : common_strategy21.
  pre_process_default.
Admitted.

Lemma common_strategy22_correctness : common_strategy22.
  pre_process_default.
Admitted.

Lemma common_strategy36_correctness : common_strategy36.
  pre_process_default.
Admitted.

Lemma common_strategy37_correctness : common_strategy37.
  pre_process_default.
Admitted.

Lemma common_strategy38_correctness : common_strategy38.
  pre_process_default.
Admitted.

Lemma common_strategy39_correctness : common_strategy39.
  pre_process_default.
Admitted.

Lemma common_strategy46_correctness : common_strategy46.
  pre_process_default.
Admitted.

Lemma common_strategy47_correctness : common_strategy47.
  pre_process_default.
Admitted.

Lemma common_strategy3_correctness : common_strategy3.
  pre_process_default.
Admitted.

Lemma common_strategy15_correctness : common_strategy15.
  pre_process_default.
Admitted.

Lemma common_strategy16_correctness : common_strategy16.
  pre_process_default.
Admitted.

Lemma common_strategy17_correctness : common_strategy17.
  pre_process_default.
Admitted.

Lemma common_strategy12_correctness : common_strategy12.
  pre_process_default.
Admitted.

Lemma common_strategy13_correctness : common_strategy13.
  pre_process_default.
Admitted.

Lemma common_strategy18_correctness : common_strategy18.
  pre_process_default.
Admitted.

Lemma common_strategy7_correctness : common_strategy7.
  pre_process_default.
Admitted.

Lemma common_strategy8_correctness : common_strategy8.
  pre_process_default.
Admitted.

Lemma common_strategy9_correctness : common_strategy9.
  pre_process_default.
Admitted.

Lemma common_strategy10_correctness : common_strategy10.
  pre_process_default.
Admitted.

Lemma common_strategy11_correctness : common_strategy11.
  pre_process_default.
Admitted.

Lemma common_strategy23_correctness : common_strategy23.
  pre_process_default.
Admitted.

Lemma common_strategy14_correctness : common_strategy14.
  pre_process_default.
Admitted.
