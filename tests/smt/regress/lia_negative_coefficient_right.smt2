; the negative literal on the right of the product.
(set-logic ALL)
(declare-const x Int)
(assert (and (< x 3) (> (+ (* 4 x) (* x (- 3))) 5)))
(check-sat)
