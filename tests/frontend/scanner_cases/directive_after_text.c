/* Puts a # after a declaration on the same line. */
int a; # define X
