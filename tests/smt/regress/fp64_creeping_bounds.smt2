; the fp64 stage would creep one unit per pass.
(set-logic ALL)
(declare-const x Float64)
(declare-const y Float64)
(assert (fp.geq x ((_ to_fp 11 53) RNE 0.0)))
(assert (fp.eq y (fp.add RNE x ((_ to_fp 11 53) RNE 1.0))))
(assert (fp.lt y x))
(check-sat)
