/* A local function pointer is ordinary C, but h defines a whole function inside its body. */
void f(void) {
  int (*g)(void);
}
int h(void) { int k(void) { return 1; } return 0; }
