/* Given without from: the existential of the same name becomes given. */
void self(int *p)
  /*@ Require exists k, *p == k && k > 0
      Ensure emp */
{
  /*@ Given k */
  return;
}
