/* Ends inside a statement that the including file completes. */
C = C + 1
