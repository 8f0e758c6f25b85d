; the text rounds once to binary32: 1 + 2^-23, not 1.0.
(set-logic ALL)
(assert (not (fp.eq ((_ to_fp 8 24) RNE 1.00000005960464477551) ((_ to_fp 8 24) RNE 1.00000011920928955078125))))
(check-sat)
