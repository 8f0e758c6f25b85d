; x < 0 and x > 0.
(set-logic ALL)
(declare-const x Int)
(assert (and (< x 0) (> x 0)))
(check-sat)
