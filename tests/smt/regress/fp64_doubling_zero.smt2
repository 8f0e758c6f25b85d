; 0 <= x < 1 does not give x * 2.0 > 0 (x = 0).
(set-logic ALL)
(declare-const x Float64)
(assert (fp.leq ((_ to_fp 11 53) RNE 0.0) x))
(assert (fp.lt x ((_ to_fp 11 53) RNE 1.0)))
(assert (not (fp.gt (fp.mul RNE x ((_ to_fp 11 53) RNE 2.0)) ((_ to_fp 11 53) RNE 0.0))))
(check-sat)
