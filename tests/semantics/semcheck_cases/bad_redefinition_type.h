/* One object is declared twice at file scope with different types. */
int x;
long x;
