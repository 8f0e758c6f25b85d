; x >= 1 gives x + 1.0 >= 2.0.
(set-logic ALL)
(declare-const x Float32)
(assert (fp.geq x ((_ to_fp 8 24) RNE 1.0)))
(assert (not (fp.geq (fp.add RNE x ((_ to_fp 8 24) RNE 1.0)) ((_ to_fp 8 24) RNE 2.0))))
(check-sat)
