((NOT x = y) /\ x <= y)
