; every model is refuted and blocked until the search fails.
(set-logic ALL)
(declare-const x Int)
(assert (and (or (< x 0) (> x 5)) (> x 0) (< x 3)))
(check-sat)
