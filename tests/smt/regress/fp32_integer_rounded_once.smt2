; 2^60 + 2^36 + 1 rounds to 2^60 + 2^37 in binary32.
(set-logic ALL)
(assert (not (fp.eq ((_ to_fp 8 24) RNE (to_real 1152921573326323713)) ((_ to_fp 8 24) RNE 1152921642045800448.0))))
(check-sat)
