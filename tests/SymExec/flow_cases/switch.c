/* A switch with fall-through from case 1 into case 2 and a default; the
   result is what each path leaves in r. */
int classify(int k)
  /*@ Require 0 <= k && k < 10
      Ensure 0 <= __return && __return <= 3 */
{
  int r = 0;
  switch (k) {
    case 0:
      r = 1;
      break;
    case 1:
      r = 2;
    case 2:
      r = r + 1;
      break;
    default:
      r = 0;
  }
  return r;
}

int classify_wrong(int k)
  /*@ Require 0 <= k && k < 10
      Ensure 1 <= __return && __return <= 3 */
{
  int r = 0;
  switch (k) {
    case 0:
      r = 1;
      break;
    case 1:
      r = 2;
    case 2:
      r = r + 1;
      break;
    default:
      r = 0;
  }
  return r;
}
