import Orvo.Rules.edge_strategy_proof

namespace Orvo.Rules.edge_strategy_goal_check

def edge_Strategy_Correctness : Orvo.Rules.edge_strategy_goal.edge_Strategy_Correct where
  edge_strategy1_correctness := Orvo.Rules.edge_strategy_proof.edge_strategy1_correctness
  edge_strategy2_correctness := Orvo.Rules.edge_strategy_proof.edge_strategy2_correctness
  edge_strategy5_correctness := Orvo.Rules.edge_strategy_proof.edge_strategy5_correctness
  edge_strategy3_correctness := Orvo.Rules.edge_strategy_proof.edge_strategy3_correctness
  edge_strategy4_correctness := Orvo.Rules.edge_strategy_proof.edge_strategy4_correctness
  edge_strategy6_correctness := Orvo.Rules.edge_strategy_proof.edge_strategy6_correctness
  edge_strategy7_correctness := Orvo.Rules.edge_strategy_proof.edge_strategy7_correctness

end Orvo.Rules.edge_strategy_goal_check
