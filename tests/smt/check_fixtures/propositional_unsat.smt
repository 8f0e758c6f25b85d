((x = y -> f(x) = f(y)) /\ (x = y /\ (NOT f(x) = f(y))))
