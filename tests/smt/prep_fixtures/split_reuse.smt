(x = y /\ (x > y \/ P(x) = true))
