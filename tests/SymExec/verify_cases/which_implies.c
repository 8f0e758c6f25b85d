// expect: proved
/* A which-implies step that follows from the state. */
int keep(int x)
  /*@ Require 0 <= x && x < 10
      Ensure 0 <= __return && __return < 20 */
{
  /*@ 0 <= x && x < 10 which implies 0 <= x && x < 20 */
  return x;
}
