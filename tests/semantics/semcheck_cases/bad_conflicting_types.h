/* Two declarations with equal parameters disagree on the return type. */
int f(int);
long f(int);
