((x <= y \/ y <= z) /\ (NOT x <= y))
