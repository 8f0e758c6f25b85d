/* Two parameters of one function share a name in the same scope. */
int f(int a,
      int a);
