// expect: failed
/* A wide literal is not read, joined or alone; a macro named L does not
   make L"d" a name and a plain literal. */
#define L "abc"
int f()
  /*@ Require emp
      Ensure __return == 5 */
{
  return sizeof("x" L"d");
}
