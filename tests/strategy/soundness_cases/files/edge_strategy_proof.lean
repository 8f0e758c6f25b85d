import Orvo.Rules.edge_strategy_goal

set_option linter.unusedVariables false

namespace Orvo.Rules.edge_strategy_proof

open Zentrix
open Nimbra.SL.CNotation
open Nimbra.SL.CommonAssertion
open Nimbra.SL.CommonAssertion.DerivedPredSig
open Nimbra.SL.CommonAssertion.SeparationLogicSig
open Nimbra.SL.IntLib
open Nimbra.SL.SeparationLogic
open scoped Nimbra.SL.KYT

local instance edgeStrategyProofKytContext : KytContext := { CRules := naive_C_Rules }


theorem edge_strategy1_correctness : Orvo.Rules.edge_strategy_goal.edge_strategy1 := by
  sorry

theorem edge_strategy2_correctness : Orvo.Rules.edge_strategy_goal.edge_strategy2 := by
  sorry

theorem edge_strategy5_correctness : Orvo.Rules.edge_strategy_goal.edge_strategy5 := by
  sorry

theorem edge_strategy3_correctness : Orvo.Rules.edge_strategy_goal.edge_strategy3 := by
  sorry

theorem edge_strategy4_correctness : Orvo.Rules.edge_strategy_goal.edge_strategy4 := by
  sorry

theorem edge_strategy6_correctness : Orvo.Rules.edge_strategy_goal.edge_strategy6 := by
  sorry

theorem edge_strategy7_correctness : Orvo.Rules.edge_strategy_goal.edge_strategy7 := by
  sorry

end Orvo.Rules.edge_strategy_proof
