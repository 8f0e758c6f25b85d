; a = b with f(a) != f(b): the functions side alone may answer 1.
(set-logic ALL)
(declare-fun f (Int) Int)
(declare-const a Int)
(declare-const b Int)
(assert (and (= a b) (not (= (f a) (f b)))))
(check-sat)
