(* Test stub of the proof library the generated Coq files import, written
   from the printed forms only. It makes a generated set compile so that
   syntax, names defined twice, missing lemmas and heap-model proofs show.
   What a pass does not show: the real library's notation levels may differ,
   and every entailment here is trivially true (cancel closes any goal of
   |--), so no proof is checked for its content. *)
From Coq Require Export ZArith Lia List String.
(* Loaded, not imported: only the type of real literals is named. Its own
   module, not the whole real library, which would add a third to the time
   every generated file takes to load the prelude; a file with real
   literals imports that library itself. *)
From Coq Require Rdefinitions.
Export ListNotations.
Open Scope Z_scope.
Open Scope string_scope.

Declare Scope kyt.

Definition addr := Z.
Parameter Assertion : Type.
Parameter emp : Assertion.
Parameter sepcon : Assertion -> Assertion -> Assertion.
Definition derivable1 (P Q : Assertion) : Prop := True.

Parameter coq_prop : Prop -> Assertion.
Parameter andp orp : Assertion -> Assertion -> Assertion.
Parameter TT : Assertion.
Parameter exp : forall {A : Type}, (A -> Assertion) -> Assertion.

Notation "P ** Q" := (sepcon P Q) (at level 31, left associativity) : kyt.
(* The levels of "&&" and "||" are those the Coq library already gives them. *)
Notation "P && Q" := (andp P Q) (at level 40, left associativity) : kyt.
Notation "P || Q" := (orp P Q) (at level 50, left associativity) : kyt.
Notation "“ P ”" := (coq_prop P) (at level 0, P at level 200) : kyt.
Notation "'EX' x .. y , P" := (exp (fun x => .. (exp (fun y => P)) ..))
  (at level 45, x binder, y binder, P at level 45, right associativity) : kyt.
Notation "P |-- Q" := (derivable1 P Q) (at level 70, no associativity) : kyt.
Notation "P --||-- Q" := (@eq Assertion P Q) (at level 70, no associativity) : kyt.

Definition fp32 := Z.
Definition fp64 := Z.
Definition fp128 := Z.
Definition Z_to_fp32 (z : Z) : fp32 := z.
Definition Z_to_fp64 (z : Z) : fp64 := z.
Definition Z_to_fp128 (z : Z) : fp128 := z.
(* Floating-point operations and comparisons, by name and type only. *)
Parameters fp32_add fp32_sub fp32_mul fp32_div : fp32 -> fp32 -> fp32.
Parameter fp32_neg : fp32 -> fp32.
Parameters fp32_le fp32_ge fp32_lt fp32_gt fp32_eq fp32_ne : fp32 -> fp32 -> Prop.
Parameters fp64_add fp64_sub fp64_mul fp64_div : fp64 -> fp64 -> fp64.
Parameter fp64_neg : fp64 -> fp64.
Parameters fp64_le fp64_ge fp64_lt fp64_gt fp64_eq fp64_ne : fp64 -> fp64 -> Prop.
(* Literals (a real rounded to the type), conversions between the two
   types and finiteness, again by name and type only. *)
Parameter fp32_of_real : Rdefinitions.R -> fp32.
Parameter fp64_of_real : Rdefinitions.R -> fp64.
Parameter fp32_to_fp64 : fp32 -> fp64.
Parameter fp64_to_fp32 : fp64 -> fp32.
Parameter fp32_isFinite : fp32 -> Prop.
Parameter fp64_isFinite : fp64 -> Prop.
Definition repeat_Z {A : Type} (a : A) (n : Z) : list A := repeat a (Z.to_nat n).
(* List functions of the logic prelude. *)
Definition Zlength {A : Type} (l : list A) : Z := Z.of_nat (List.length l).
Definition Znth {A : Type} (n : Z) (l : list A) (d : A) : A := nth (Z.to_nat n) l d.
Definition sublist {A : Type} (lo hi : Z) (l : list A) : list A :=
  firstn (Z.to_nat (hi - lo)) (skipn (Z.to_nat lo) l).
Definition replace_Znth {A : Type} (n : Z) (v : A) (l : list A) : list A :=
  firstn (Z.to_nat n) l ++ v :: skipn (Z.to_nat n + 1) l.

(* Store words and sizes. *)
Inductive store_word : Type :=
  | Bool | Char | UChar | Short | UShort | Int | UInt | Int64 | UInt64
  | Int128 | UInt128 | Float | Double | LongDouble | Ptr.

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

(* The integer bounds the term printer writes for literals and prelude names. *)
Definition INT_MAX := 2147483647.
Definition INT_MIN := -2147483648.
Definition UINT_MAX := 4294967295.
Definition INT64_MAX := 9223372036854775807.
Definition INT64_MIN := -9223372036854775808.
Definition UINT64_MAX := 18446744073709551615.
(* C's remainder, written "(a % ( b ) )". *)
Notation "x % y" := (Z.rem x y) (at level 40, left associativity) : kyt.

Ltac simpl_nonptr_sizeof :=
  cbv [sizeof BOOL CHAR UCHAR SHORT USHORT INT UINT INT64 UINT64 INT128 UINT128
       FLOAT DOUBLE LONGDOUBLE].

Parameter field_address : Z -> string -> string -> Z.
Parameter data_at : Z -> store_word -> Z -> Assertion.
Parameter undef_data_at : Z -> store_word -> Assertion.

Notation "&( x # s ->ₛ f )" := (field_address x s f)
  (at level 0, x at level 0, s at level 0, f at level 0) : kyt.
(* A field of a program variable's cell, printed without its record's name. *)
Parameter var_field_address : Z -> string -> Z.
Notation "&( x ->ₛ f )" := (var_field_address x f)
  (at level 0, x at level 0, f at level 0) : kyt.
Notation "p # w |-> v" := (data_at p w v)
  (at level 60, w at level 0, v at level 59) : kyt.
Notation "p # w |->_" := (undef_data_at p w)
  (at level 60, w at level 0) : kyt.

Parameter store_align_n : Z -> Assertion.
Parameter store_align4_n : Z -> Assertion.

(* The lemma names the printers apply; sep_apply only type-checks them. *)
Parameter store_bool_undef_store_bool store_char_undef_store_char
  store_uchar_undef_store_uchar store_short_undef_store_short
  store_ushort_undef_store_ushort store_int_undef_store_int
  store_uint_undef_store_uint store_int64_undef_store_int64
  store_uint64_undef_store_uint64 store_float_undef_store_float
  store_double_undef_store_double store_long_double_undef_store_long_double
  store_ptr_undef_store_ptr : Prop.
Parameter undef_store_bool_align undef_store_char_align undef_store_uchar_align
  undef_store_short_align undef_store_ushort_align undef_store_int_align4
  undef_store_uint_align4 undef_store_int64_align4 undef_store_uint64_align4
  undef_store_float_align4 undef_store_double_align4
  undef_store_long_double_align undef_store_ptr_align
  store_align4_to_store_align : Prop.
Parameter store_align_merge : forall a b : Z,
  derivable1 (sepcon (store_align_n a) (store_align_n b)) (store_align_n (a + b)).

Tactic Notation "sep_apply" constr(lemma) := let t := type of lemma in idtac.
Ltac cancel := exact I.

Module Type ELEMENT_STORE.
  Parameter A : Type.
  Parameter sizeA : Z.
  Parameter storeA : addr -> Z -> A -> Assertion.
  Parameter undefstoreA : addr -> Z -> Assertion.
  Local Open Scope kyt.
  Axiom store_to_undefstore : forall x lo a, storeA x lo a |-- undefstoreA x lo.
  Axiom storeA_shift : forall x n lo a,
    storeA (x + n * sizeA) lo a --||-- storeA x (lo + n) a.
  Axiom undefstoreA_shift : forall x n lo,
    undefstoreA (x + n * sizeA) lo --||-- undefstoreA x (lo + n).
  Axiom store_to_align : forall x lo a, storeA x lo a |-- store_align_n sizeA.
  Axiom undefstore_to_align : forall x lo, undefstoreA x lo |-- store_align_n sizeA.
End ELEMENT_STORE.

Module ArrayLib (E : ELEMENT_STORE).
  Parameter full : addr -> Z -> list E.A -> Assertion.
  Parameter undef_full : addr -> Z -> Assertion.
  Parameter full_to_undef_full : Prop.
  Parameter undef_full_to_align : Prop.
End ArrayLib.

Module ZArrayLib.
  Parameter full : addr -> Z -> list Z -> Assertion.
  Parameter undef_full : addr -> Z -> Assertion.
  (* The other members of an array family in the logic prelude. *)
  Parameter missing_i : addr -> Z -> Z -> Z -> list Z -> Assertion.
  Parameter seg : addr -> Z -> Z -> list Z -> Assertion.
  Parameter seg_shape : addr -> Z -> Z -> Assertion.
  Parameter full_shape : addr -> Z -> Assertion.
  Parameter missing_i_shape : addr -> Z -> Z -> Z -> Assertion.
  Parameter undef_seg : addr -> Z -> Z -> Assertion.
  Parameter undef_missing_i : addr -> Z -> Z -> Z -> Assertion.
  Parameter mixed_full : addr -> Z -> list (option Z) -> Assertion.
  Parameter mixed_seg : addr -> Z -> Z -> list (option Z) -> Assertion.
  Parameter mixed_missing_i : addr -> Z -> Z -> Z -> list (option Z) -> Assertion.
  Parameter full_to_undef_full : Prop.
  Parameter undef_full_to_align : Prop.
End ZArrayLib.

Module BoolArray := ZArrayLib.
Module CharArray := ZArrayLib.
Module UCharArray := ZArrayLib.
Module ShortArray := ZArrayLib.
Module UShortArray := ZArrayLib.
Module IntArray := ZArrayLib.
Module UIntArray := ZArrayLib.
Module Int64Array := ZArrayLib.
Module UInt64Array := ZArrayLib.
Module Int128Array := ZArrayLib.
Module UInt128Array := ZArrayLib.
Module FloatArray := ZArrayLib.
Module DoubleArray := ZArrayLib.
Module LongDoubleArray := ZArrayLib.
Module PtrArray := ZArrayLib.

(* Assertion connectives of specifications and derivations. *)
Parameter allp : forall {A : Type}, (A -> Assertion) -> Assertion.
Parameter wand : Assertion -> Assertion -> Assertion.
Notation "'ALL' x .. y , P" := (allp (fun x => .. (allp (fun y => P)) ..))
  (at level 45, x binder, y binder, P at level 45, right associativity) : kyt.
Notation "P -* Q" := (wand P Q) (at level 35, right associativity) : kyt.

(* The floating C types, as signatures name them. *)
Inductive float_ctype : Type := CT_float | CT_double | CT_long_double.
(* C types in the %ctype form of signatures. *)
Inductive ctype : Type :=
  | CT_basic : float_ctype -> ctype
  | ct_int : Z -> ctype
  | ct_bool : ctype
  | ct_void : ctype
  | ct_ptr : ctype -> ctype
  | ct_struct : string -> ctype
  | ct_union : string -> ctype
  | ct_enum : string -> ctype.
Declare Scope ctype_scope.
Delimit Scope ctype_scope with ctype.
Notation "'i8'" := (ct_int 8) : ctype_scope.
Notation "'u8'" := (ct_int 9) : ctype_scope.
Notation "'i16'" := (ct_int 16) : ctype_scope.
Notation "'u16'" := (ct_int 17) : ctype_scope.
Notation "'i32'" := (ct_int 32) : ctype_scope.
Notation "'u32'" := (ct_int 33) : ctype_scope.
Notation "'i64'" := (ct_int 64) : ctype_scope.
Notation "'u64'" := (ct_int 65) : ctype_scope.
Notation "'cbool'" := ct_bool : ctype_scope.
Notation "'void'" := ct_void : ctype_scope.
Notation "* t" := (ct_ptr t) (at level 35, t at level 35) : ctype_scope.
Notation "'struct' s" := (ct_struct s) (at level 0, s at level 0) : ctype_scope.
Notation "'union' s" := (ct_union s) (at level 0, s at level 0) : ctype_scope.
Notation "'enum' s" := (ct_enum s) (at level 0, s at level 0) : ctype_scope.

Definition FuncSig : Type := (list ctype * ctype)%type.
(* Parameters as the printers bind them: one value, or nested pairs. *)
Fixpoint args_type (l : list ctype) : Type :=
  match l with
  | nil => unit
  | cons _ t => match t with nil => Z | _ => (Z * args_type t)%type end
  end.
(* A void function's postcondition takes the unit value. *)
Definition post_type (s : FuncSig) : Type :=
  match snd s with
  | ct_void => args_type (fst s) -> unit -> Assertion
  | _ => args_type (fst s) -> Z -> Assertion
  end.
(* An assertion, so that the With variables of a specification bind with ALL. *)
Parameter HoareFun : forall (s : FuncSig), (args_type (fst s) -> Assertion) -> post_type s ->
  Z -> Assertion.
Parameter global_addr : string -> Z.
(* The string names of the environment's prelude: a program's goal file
   names them wherever its assertions speak of literals or C strings. *)
Parameter StringLength : string -> Z.
Parameter StringToList : string -> Z -> list Z.
Parameter ListToString : list Z -> string.
Parameter c_string : list Z -> list Z.
Parameter string_length : list Z -> Z.
Parameter valid_string : list Z -> Prop.
Parameter valid_stringLit : string -> Prop.
Parameter store_string : Z -> list Z -> Assertion.
Parameter store_stringLit : Z -> string -> Assertion.
Parameter GlobalStrings : (string -> Z) -> Assertion.
Parameter GlobalStrings_missing : (string -> Z) -> list string -> Assertion.
Parameter StringNotIn StringLookup : string -> list string -> Prop.
Notation "&( s )" := (global_addr s) (at level 0, s at level 0) : kyt.
Parameter func_ptr_spec : Z -> (Z -> Assertion) -> Assertion.

(* The C rule modules the generated files import. *)
Module naive_C_Rules. Definition Spec (s : FuncSig) : Type := Z -> Assertion. End naive_C_Rules.
Module naive_C_Rules64. Definition Spec (s : FuncSig) : Type := Z -> Assertion. End naive_C_Rules64.
Module Snaive_C_Rules. Definition Spec (s : FuncSig) : Type := Z -> Assertion. End Snaive_C_Rules.
Module Snaive_C_Rules64.
  Definition Spec (s : FuncSig) : Type := Z -> Assertion.
End Snaive_C_Rules64.

(* The C integer model the conditions name. *)
Parameter unsigned_last_nbits signed_last_nbits : Z -> Z -> Z.

(* The target layout the inline-asm layout example checks: 64-bit pointers
   and little-endian bytes. *)
From Coq Require Vectors.Vector.
Definition ptr_width_Z : Z := 64.
Fixpoint bytes_to_Z_le (l : list Z) : Z :=
  match l with nil => 0 | cons b t => b + 256 * bytes_to_Z_le t end.
Definition n_bytes_to_Z {n : nat} (v : Vector.t Z n) : Z := bytes_to_Z_le (Vector.to_list v).
