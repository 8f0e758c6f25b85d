(set-logic ALL)
(declare-const x Int)
(assert (or (< x 0) (> x 0)))
(check-sat)
