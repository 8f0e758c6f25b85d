; not (x = y) does not give x < y or x > y (NaN).
(set-logic ALL)
(declare-const x Float64)
(declare-const y Float64)
(assert (not (fp.eq x y)))
(assert (not (or (fp.lt x y) (fp.gt x y))))
(check-sat)
