#if 1
/*@ Printing Coq Name f