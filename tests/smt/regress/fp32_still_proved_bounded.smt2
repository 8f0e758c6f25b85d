; 0 <= x <= 1 gives x <= FLT_MAX.
(set-logic ALL)
(declare-const x Float32)
(assert (fp.leq ((_ to_fp 8 24) RNE 0.0) x ((_ to_fp 8 24) RNE 1.0)))
(assert (not (fp.leq x (fp #b0 #b11111110 #b11111111111111111111111))))
(check-sat)
