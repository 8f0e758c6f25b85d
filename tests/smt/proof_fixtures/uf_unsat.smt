((x = y /\ y = z) /\ (NOT f(x,z) = f(z,x)))
