; x < 3 and 4x + (-3)x > 5: the product with a negative literal is linear.
(set-logic ALL)
(declare-const x Int)
(assert (and (< x 3) (> (+ (* 4 x) (* (- 3) x)) 5)))
(check-sat)
