void broken(int x)
  /*@ Require x > 0 Ensure emp */
{
  int y = ;
}
