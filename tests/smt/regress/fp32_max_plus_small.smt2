; x = FLT_MAX does not give x + 1e31 > FLT_MAX (the sum rounds back).
(set-logic ALL)
(declare-const x Float32)
(define-fun fmax () Float32 (fp #b0 #b11111110 #b11111111111111111111111))
(assert (fp.eq x fmax))
(assert (not (fp.gt (fp.add RNE x ((_ to_fp 8 24) RNE 10000000000000000000000000000000.0)) fmax)))
(check-sat)
