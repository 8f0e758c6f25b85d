(* Test stub of the library the strategy soundness files import, written
   from the printed forms only: storage types and their cells, the
   assertion connectives of the statements and the names the shipped rule
   texts use. As with VCPrelude, a pass shows well-formed Coq with every
   name defined once; the connectives mean nothing and no statement is
   checked for its content. *)
From Coq Require Export ZArith Lia List String.
Export ListNotations.
Open Scope Z_scope.
Open Scope string_scope.

Declare Scope kyt.

Definition addr := Z.
Parameter Assertion : Type.
Parameter emp : Assertion.
Parameter TT : Assertion.
Parameter sepcon : Assertion -> Assertion -> Assertion.
Parameter andp : Assertion -> Assertion -> Assertion.
Parameter orp : Assertion -> Assertion -> Assertion.
Parameter wand : Assertion -> Assertion -> Assertion.
Parameter coq_prop : Prop -> Assertion.
Parameter exp : forall {A : Type}, (A -> Assertion) -> Assertion.
Parameter allp : forall {A : Type}, (A -> Assertion) -> Assertion.
Definition derivable1 (P Q : Assertion) : Prop := True.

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

Class Inhabited (A : Type) := { inhabitant : A }.
Global Instance Inhabited_Z : Inhabited Z := { inhabitant := 0 }.

(* Storage types and cells. *)
Parameter front_end_type : Type.
Definition front_end_type_value (t : front_end_type) : Type := Z.
Parameter FET_bool FET_char FET_uchar FET_short FET_ushort FET_int FET_uint
  FET_int64 FET_uint64 FET_int128 FET_uint128 FET_float FET_double
  FET_long_double FET_ptr : front_end_type.
Parameter FET_alias : string -> front_end_type.
Parameter sizeof_front_end_type : front_end_type -> Z.
Parameter poly_store : forall {A : Type}, front_end_type -> Z -> A -> Assertion.
Parameter poly_undef_store : front_end_type -> Z -> Assertion.
Parameter field_address : Z -> string -> string -> Z.
Notation "&( x # s ->ₛ f )" := (field_address x s f)
  (at level 0, x at level 0, s at level 0, f at level 0) : kyt.
Parameter global_address : string -> Z.
Notation "&( s )" := (global_address s) (at level 0, s at level 0) : kyt.

Definition sizeof (n : Z) : Z := n.
Definition BOOL := 1.
Definition CHAR := 1.
Definition UCHAR := 1.
Definition SHORT := 2.
Definition USHORT := 2.
Definition INT := 4.
Definition UINT := 4.
Definition INT64 := 8.
Definition UINT64 := 8.
Definition INT128 := 16.
Definition UINT128 := 16.
Definition FLOAT := 4.
Definition DOUBLE := 8.
Definition LONGDOUBLE := 16.
Definition PTR := 8.

(* Terms and predicates of the shipped rule texts. *)
Definition Znth {A : Type} (n : Z) (l : list A) (d : A) : A := List.nth (Z.to_nat n) l d.
Definition Zlength {A : Type} (l : list A) : Z := Z.of_nat (List.length l).
Parameter replace_Znth : forall {A : Type}, Z -> A -> list A -> list A.
Definition repeat_Z {A : Type} (a : A) (n : Z) : list A := List.repeat a (Z.to_nat n).
Parameter ZNotBool : Z -> Z.
Parameter unsigned_last_nbits signed_last_nbits : Z -> Z -> Z.
Parameter INT_MIN INT_MAX UINT_MAX INT64_MIN INT64_MAX UINT64_MAX : Z.
Parameter should_be_equal : forall {A : Type}, A -> A -> Prop.
Parameter dup_data_at_error : Z -> Assertion.
Parameter dup_data_at_error_prop : Prop.
Parameter GlobalStrings : (string -> Z) -> Assertion.
Parameter GlobalStrings_missing : (string -> Z) -> list string -> Assertion.
Parameter store_stringLit : Z -> string -> Assertion.
Parameter store_string : Z -> list Z -> Assertion.
Parameter StringNotIn StringLookup : string -> list string -> Prop.
Parameter StringLength : string -> Z.
Parameter StringToList : string -> Z -> list Z.
Parameter valid_stringLit : string -> Prop.
Parameter valid_string : list Z -> Prop.
Parameter string_length : list Z -> Z.
Parameter c_string : list Z -> list Z.

Module Type STRATEGY_ARRAY.
  Parameter full : Z -> Z -> list Z -> Assertion.
  Parameter seg missing_i_base : Z -> Z -> Z -> list Z -> Assertion.
  Parameter missing_i : Z -> Z -> Z -> Z -> list Z -> Assertion.
  Parameter undef_full full_shape : Z -> Z -> Assertion.
  Parameter undef_seg seg_shape : Z -> Z -> Z -> Assertion.
  Parameter undef_missing_i missing_i_shape : Z -> Z -> Z -> Z -> Assertion.
  Parameter mixed_full : Z -> Z -> list (option Z) -> Assertion.
  Parameter mixed_seg : Z -> Z -> Z -> list (option Z) -> Assertion.
  Parameter mixed_missing_i : Z -> Z -> Z -> Z -> list (option Z) -> Assertion.
End STRATEGY_ARRAY.

Declare Module BoolArray : STRATEGY_ARRAY.
Declare Module CharArray : STRATEGY_ARRAY.
Declare Module UCharArray : STRATEGY_ARRAY.
Declare Module ShortArray : STRATEGY_ARRAY.
Declare Module UShortArray : STRATEGY_ARRAY.
Declare Module IntArray : STRATEGY_ARRAY.
Declare Module UIntArray : STRATEGY_ARRAY.
Declare Module Int64Array : STRATEGY_ARRAY.
Declare Module UInt64Array : STRATEGY_ARRAY.
Declare Module PtrArray : STRATEGY_ARRAY.

(* The C rule modules the generated files import. *)
Module naive_C_Rules. End naive_C_Rules.
Module naive_C_Rules64. End naive_C_Rules64.
Module Snaive_C_Rules. End Snaive_C_Rules.
Module Snaive_C_Rules64. End Snaive_C_Rules64.

Ltac pre_process_default := idtac.
