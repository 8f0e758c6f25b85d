/* A char read of an int cell is no read of that cell: the "Deref"
   specification asks for a char cell, which the state does not own. */
int punned(int *p)
  /*@ Require *p == 300
      Ensure emp */
{
  return *(char *)p;
}
