/* Two declarations of one function disagree on the number of parameters. */
int f(int, char *);
int f(int);
