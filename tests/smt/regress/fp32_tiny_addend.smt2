; 0 < x does not give x + 1.0 > 1.0 (x = 1e-10).
(set-logic ALL)
(declare-const x Float32)
(assert (fp.lt ((_ to_fp 8 24) RNE 0.0) x))
(assert (not (fp.gt (fp.add RNE x ((_ to_fp 8 24) RNE 1.0)) ((_ to_fp 8 24) RNE 1.0))))
(check-sat)
