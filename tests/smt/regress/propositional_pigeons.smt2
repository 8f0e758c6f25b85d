; three pigeons, two holes.
(set-logic ALL)
(declare-const p11 Bool)(declare-const p12 Bool)(declare-const p21 Bool)
(declare-const p22 Bool)(declare-const p31 Bool)(declare-const p32 Bool)
(assert (and (or p11 p12) (or p21 p22) (or p31 p32)))
(assert (and (not (and p11 p21)) (not (and p11 p31)) (not (and p21 p31))))
(assert (and (not (and p12 p22)) (not (and p12 p32)) (not (and p22 p32))))
(check-sat)
