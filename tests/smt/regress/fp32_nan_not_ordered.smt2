; not (x < 0) does not give x >= 0 (x = NaN).
(set-logic ALL)
(declare-const x Float32)
(assert (not (fp.lt x ((_ to_fp 8 24) RNE 0.0))))
(assert (not (fp.geq x ((_ to_fp 8 24) RNE 0.0))))
(check-sat)
