/* Specifications without arrays: only the fixed texts load. */
int id(int x)
  /*@ Require emp
      Ensure __return == x */
{
  return x;
}
