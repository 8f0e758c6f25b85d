/* The shift count in a file-scope initializer is negative, which C leaves undefined. */
int g = 1 >> -1;
