/* A char write into an int cell is no update of that cell. */
void punned(int *p)
  /*@ Require *p == 300
      Ensure *p == 0 */
{
  *(char *)p = 0;
}
