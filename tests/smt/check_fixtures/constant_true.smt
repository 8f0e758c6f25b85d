(TT /\ TT)
