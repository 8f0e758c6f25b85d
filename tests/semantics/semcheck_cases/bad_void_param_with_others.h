/* The keyword void means no parameters only when it stands alone. */
int f(void, int);
