/* One name is a typedef first and then an object in the same scope. */
typedef int T;
int T;
