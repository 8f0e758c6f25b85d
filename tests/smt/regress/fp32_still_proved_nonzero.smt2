; x != 0 with x = 0 is a conflict.
(set-logic ALL)
(declare-const x Float32)
(assert (not (fp.eq x ((_ to_fp 8 24) RNE 0.0))))
(assert (fp.eq x ((_ to_fp 8 24) RNE 0.0)))
(check-sat)
