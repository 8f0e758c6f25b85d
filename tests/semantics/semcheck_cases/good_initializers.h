/* File-scope initializers built from constant expressions, another global, an address, and array
   and struct designators. */
int a = 1 + 2;
int b = a;
int *pa = &a;
int shifted = 1 << 4;
long mask = (1L << 20) - 1;
/* The element after [2] continues at index 3, so the array holds 0, 0, 5, 1. */
int arr[4] = { [2] = 5, 1 };
struct p { int x; int y; } pt = { .y = 2, .x = 1 };
int cond = 0 && a;
