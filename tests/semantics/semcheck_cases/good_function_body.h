/* One function whose body returns its int parameter unchanged. */
int f(int a) { return a; }
