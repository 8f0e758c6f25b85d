/*@ Printing Coq Name f : g */
