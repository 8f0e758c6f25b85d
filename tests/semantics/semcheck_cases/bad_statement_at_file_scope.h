/* An assignment is a statement, which C allows only inside a function. */
int x;
x = 5;
