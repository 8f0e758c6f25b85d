/* Goals where a rule that failed must be tried again after another rule
   changed what it reads: an erased proposition it checked the absence of, a
   fact its infer check needs, an atom of a kind it matches; and a rule whose
   last candidate is erased before its next try. Each has a twin whose
   residue stays. */

/*@ Extern Coq (Tag : Z -> Prop) */
/*@ Extern Coq (Done : Z -> Prop) */
/*@ Extern Coq (Seen : Z -> Prop) */
/*@ Extern Coq (Kill : Z -> Assertion) */
/*@ Extern Coq (Cell : Z -> Assertion) */
/*@ Extern Coq (Pos : Z -> Assertion) */
/*@ Extern Coq (Gone : Z -> Assertion) */
/*@ Extern Coq (A : Z -> Assertion) */
/*@ Extern Coq (B : Z -> Assertion) */
/*@ Extern Coq (C : Z -> Assertion) */
/*@ Extern Coq (I : Z -> Assertion) */
/*@ Extern Coq (Drop : Z -> Assertion) */
/*@ Extern Coq (Mark : Z -> Assertion) */
/*@ Extern Coq (Marked : Z -> Prop) */

void absent_again()
  /*@ Require Tag(1) && Kill(1)
      Ensure emp */;

void absent_again_other()
  /*@ Require Tag(1) && Kill(2)
      Ensure emp */;

void infer_later(int x)
  /*@ Require Cell(x) * Pos(x)
      Ensure Gone(x) */;

void infer_later_other(int x)
  /*@ Require Cell(x) * Pos(x + 1)
      Ensure Gone(x) */;

void added_later()
  /*@ Require A(1)
      Ensure C(1) */;

void added_later_other()
  /*@ Require A(1)
      Ensure C(2) */;

void erased_between()
  /*@ Require I(1) * I(2) * I(3) * Drop(2)
      Ensure emp */;

void erased_between_other()
  /*@ Require I(1) * I(2) * I(3) * Drop(4)
      Ensure emp */;

/* More facts added than the source started with: each is added once, the
   last ones as well as the first. The twin knows them all already. */
void many_added()
  /*@ Require Mark(1) * Mark(2) * Mark(3) * Mark(4) * Mark(5) * Mark(6) * Mark(7) * Mark(8) * Mark(9) * Mark(10) * Mark(11) * Mark(12) * Mark(13) * Mark(14) * Mark(15) * Mark(16) * Mark(17) * Mark(18) * Mark(19) * Mark(20)
      Ensure emp */;

void many_added_known()
  /*@ Require Marked(1) && Marked(2) && Marked(3) && Marked(4) && Marked(5) && Marked(6) && Marked(7) && Marked(8) && Marked(9) && Marked(10) && Marked(11) && Marked(12) && Marked(13) && Marked(14) && Marked(15) && Marked(16) && Marked(17) && Marked(18) && Marked(19) && Marked(20) && Mark(1) * Mark(2) * Mark(3) * Mark(4) * Mark(5) * Mark(6) * Mark(7) * Mark(8) * Mark(9) * Mark(10) * Mark(11) * Mark(12) * Mark(13) * Mark(14) * Mark(15) * Mark(16) * Mark(17) * Mark(18) * Mark(19) * Mark(20)
      Ensure emp */;
