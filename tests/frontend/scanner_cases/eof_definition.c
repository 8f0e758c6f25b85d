/* c */ //@ Printing Coq Name f := g
