// expect: failed
/* False twin of dead_path_halved: x = 112, y = 249 takes the path that
   returns 1 (56 > 49), and the values found show it. */
int f(unsigned int x, unsigned char y)
  /*@ Require x <= 112 && 249 <= y
      Ensure __return == 0 */
{
  if (x / 2 > y - 200) return 1;
  return 0;
}
