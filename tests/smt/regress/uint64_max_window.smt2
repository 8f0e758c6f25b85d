; ((SMT_INT64_MAX * 2) + 1) is 2^64 - 1.
(set-logic ALL)
(define-fun SMT_INT64_MAX () Int 9223372036854775807)
(assert (not (= (+ (* SMT_INT64_MAX 2) 1) 18446744073709551615)))
(check-sat)
