import Nimbra.SL.LeanPrinterPrelude

set_option maxHeartbeats 2000000
set_option maxRecDepth 4000
set_option linter.unusedVariables false

namespace Orvo.Rules.edge_strategy_goal

open Zentrix
open Nimbra.SL.CNotation
open Nimbra.SL.CommonAssertion
open Nimbra.SL.CommonAssertion.DerivedPredSig
open Nimbra.SL.CommonAssertion.SeparationLogicSig
open Nimbra.SL.IntLib
open Nimbra.SL.SeparationLogic
open scoped Nimbra.SL.KYT


local instance edgeStrategyGoalKytContext : KytContext := { CRules := naive_C_Rules }

private noncomputable abbrev charArray := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).CharArray
private noncomputable abbrev charArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).CharArray2
private noncomputable abbrev charArray3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).CharArray3
private noncomputable abbrev charPtrArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).CharPtrArray2
private noncomputable abbrev ucharArray := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UCharArray
private noncomputable abbrev ucharArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UCharArray2
private noncomputable abbrev ucharArray3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UCharArray3
private noncomputable abbrev ucharPtrArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UCharPtrArray2
private noncomputable abbrev shortArray := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).ShortArray
private noncomputable abbrev shortArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).ShortArray2
private noncomputable abbrev shortArray3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).ShortArray3
private noncomputable abbrev shortPtrArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).ShortPtrArray2
private noncomputable abbrev ushortArray := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UShortArray
private noncomputable abbrev ushortArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UShortArray2
private noncomputable abbrev ushortArray3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UShortArray3
private noncomputable abbrev ushortPtrArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UShortPtrArray2
private noncomputable abbrev intArray := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).IntArray
private noncomputable abbrev intArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).IntArray2
private noncomputable abbrev intArray3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).IntArray3
private noncomputable abbrev intPtrArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).IntPtrArray2
private noncomputable abbrev uintArray := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UIntArray
private noncomputable abbrev uintArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UIntArray2
private noncomputable abbrev uintArray3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UIntArray3
private noncomputable abbrev uintPtrArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UIntPtrArray2
private noncomputable abbrev int64Array := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).Int64Array
private noncomputable abbrev int64Array2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).Int64Array2
private noncomputable abbrev int64Array3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).Int64Array3
private noncomputable abbrev int64PtrArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).Int64PtrArray2
private noncomputable abbrev uint64Array := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UInt64Array
private noncomputable abbrev uint64Array2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UInt64Array2
private noncomputable abbrev uint64Array3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UInt64Array3
private noncomputable abbrev uint64PtrArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UInt64PtrArray2
private noncomputable abbrev boolArray := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).BoolArray
private noncomputable abbrev boolArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).BoolArray2
private noncomputable abbrev boolArray3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).BoolArray3
private noncomputable abbrev int128Array := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).Int128Array
private noncomputable abbrev int128Array2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).Int128Array2
private noncomputable abbrev int128Array3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).Int128Array3
private noncomputable abbrev uint128Array := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UInt128Array
private noncomputable abbrev uint128Array2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UInt128Array2
private noncomputable abbrev uint128Array3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).UInt128Array3
private noncomputable abbrev floatArray := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).FloatArray
private noncomputable abbrev floatArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).FloatArray2
private noncomputable abbrev floatArray3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).FloatArray3
private noncomputable abbrev doubleArray := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).DoubleArray
private noncomputable abbrev doubleArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).DoubleArray2
private noncomputable abbrev doubleArray3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).DoubleArray3
private noncomputable abbrev longDoubleArray := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).LongDoubleArray
private noncomputable abbrev longDoubleArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).LongDoubleArray2
private noncomputable abbrev longDoubleArray3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).LongDoubleArray3
private noncomputable abbrev ptrArray := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).PtrArray
private noncomputable abbrev ptrArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).PtrArray2
private noncomputable abbrev ptrArray3 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).PtrArray3
private noncomputable abbrev ptrPtrArray2 := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).PtrPtrArray2
private noncomputable abbrev store_string := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).store_string

private noncomputable abbrev store_stringLit := ({ naive_C_Rules with Arch := KytContext.arch, Endian := KytContext.endian } : AggregateRules).store_stringLit


noncomputable def edge_strategy1 : Prop :=
  forall (x : Int) (p : Int),
    TT &&
    emp **
    ((p # INT |-> (x)))
    |--
    (
    TT &&
    emp
    ) ** (
    ALL y : Int, 
(
      TT &&
      (“ (x = y) ”) &&
      emp) -* (
      TT &&
      emp **
      ((p # INT |-> (y))))
      )

noncomputable def edge_strategy2 : Prop :=
  forall (p : Int),
    TT &&
    (“ (p > (0 : Int)) ”) &&
    emp **
    ((p # INT |->_))
    |--
    (
    TT &&
    (“ (p > (0 : Int)) ”) &&
    emp
    ) ** (
(
    TT &&
    emp) -* (
    TT &&
    emp)
    )

noncomputable def edge_strategy5 : Prop :=
  forall (x : Int) (p : Int),
    TT &&
    emp **
    ((p # INT |-> (x)))
    |--
    (
    TT &&
    emp
    ) ** (
(
    TT &&
    emp) -* (
    TT &&
    emp)
    )

noncomputable def edge_strategy3 : Prop :=
  TT &&
  (“ (dup_data_at_error_prop KytContext.rules) ”) &&
  emp
  |--
  (
  TT &&
  emp
  ) ** (
(
  TT &&
  emp) -* (
  TT &&
  emp)
  )

noncomputable def edge_strategy4 : Prop :=
  forall (A : Type) (l : (@List A)) (k : (@List A)),
    TT &&
    (“ (l = k) ”) &&
    emp
    |--
    (
    TT &&
    (“ (l = k) ”) &&
    emp
    ) ** (
    ALL v : A, ALL i : Int, ALL __default_A : A, 
(
      TT &&
      emp) -* (
      TT &&
      (“ (v = (Znth i l __default_A)) ”) &&
      emp)
      )

noncomputable def edge_strategy6 : Prop :=
  TT &&
  emp
  |--
  (
  TT &&
  emp
  ) ** (
  ALL B : Type, ALL v : B, ALL l : (@List B), ALL i : Int, ALL __default_B : B, ALL m : (@List B), 
(
    TT &&
    emp) -* (
    TT &&
    (“ (l = m) ”) &&
    (“ (v = (Znth i l __default_B)) ”) &&
    emp)
    )

noncomputable def edge_strategy7 : Prop :=
  forall (x : Int) (p : Int),
    TT &&
    emp **
    ((p # INT |-> (x)))
    |--
    EX y : Int, 
      (
      TT &&
      (“ (y = (Z.quot x (2 : Int))) ”) &&
      emp **
      ((p # INT |-> (y)))
      ) ** (
(
      TT &&
      emp) -* (
      TT &&
      emp)
      )

structure edge_Strategy_Correct : Type where
  edge_strategy1_correctness : edge_strategy1
  edge_strategy2_correctness : edge_strategy2
  edge_strategy5_correctness : edge_strategy5
  edge_strategy3_correctness : edge_strategy3
  edge_strategy4_correctness : edge_strategy4
  edge_strategy6_correctness : edge_strategy6
  edge_strategy7_correctness : edge_strategy7

end Orvo.Rules.edge_strategy_goal
