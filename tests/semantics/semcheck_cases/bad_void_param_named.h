/* Only an unnamed void can stand for an empty parameter list. */
int f(void x);
