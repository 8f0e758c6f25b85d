Require Import common_strategy_goal common_strategy_proof.

Module common_Strategy_Correctness : common_Strategy_Correct.
  Include common_strategy_proof.
End common_Strategy_Correctness.
