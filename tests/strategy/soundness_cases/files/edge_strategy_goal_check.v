From Orvo.Rules Require Import edge_strategy_goal edge_strategy_proof.

Module edge_Strategy_Correctness : edge_Strategy_Correct.
  Include edge_strategy_proof.
End edge_Strategy_Correctness.
