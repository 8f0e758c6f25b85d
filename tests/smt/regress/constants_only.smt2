(set-logic ALL)
(assert (and (and true true) (not (or false false))))
(check-sat)
