; x < 3 and 4x + (-(-3))x > 13: x = 2 satisfies it.
(set-logic ALL)
(declare-const x Int)
(assert (and (< x 3) (> (+ (* 4 x) (* (- (- 3)) x)) 13)))
(check-sat)
