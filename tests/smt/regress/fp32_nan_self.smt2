; x != x refutes nothing: it is the NaN test.
(set-logic ALL)
(declare-const x Float32)
(assert (not (fp.eq x x)))
(check-sat)
