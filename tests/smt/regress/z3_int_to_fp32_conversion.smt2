; z3 4.8.12 answers unsat; cvc5 finds n = 100000001.
(set-logic ALL)
(declare-const n Int)
(declare-const m Int)
(assert (> n 100000000))
(assert (= m (+ n 1)))
(assert (fp.eq ((_ to_fp 8 24) RNE (to_real n)) ((_ to_fp 8 24) RNE (to_real m))))
(check-sat)
