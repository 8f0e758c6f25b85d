; integer propagation would grow the bounds of y and x for ever.
(set-logic ALL)
(declare-const x Int)
(declare-const y Int)
(assert (and (> y (* x x)) (> x y) (>= x 2)))
(check-sat)
