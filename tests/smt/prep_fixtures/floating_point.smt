(((x +[fp32] y) = z \/ P((a +[fp32] b)) = true) /\ (P((c -[fp32] d)) = true /\ real2float64(r) <= FLOAT64_MAX))
