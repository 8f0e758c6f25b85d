/* The macro's first argument is a variable, so its expansion multiplies size by count instead of
   declaring a pointer. */
#define DECLARE_PTR(T, n) T * n
int size, count;
DECLARE_PTR(size, count);
