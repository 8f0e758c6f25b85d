; mode 1 splits x = y into x > y and x < y; x < y satisfies.
(set-logic ALL)
(declare-const x Int)
(declare-const y Int)
(assert (and (not (= x y)) (<= x y)))
(check-sat)
