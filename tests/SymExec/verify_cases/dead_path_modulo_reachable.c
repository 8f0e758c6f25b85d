// expect: unproved
// args: --arch 64 --endian little
/* Twin of dead_path_modulo: x == 200 takes the path of a[0] % a[1] with
   a[1] == 0. The search for values reads plain integer variables only, not
   the list's elements, so the path is not shown reachable: the obligation is
   left unproved, never proved (dead_path_modulo_plain_reachable is the twin
   whose values are found, and it stops). */
int f(int x, short *a)
  /*@ With l
      Require 200 <= x && x <= 201 && ShortArray::full(a, 2, l) && l[0] == 5 && l[1] == 0
      Ensure exists l2, ShortArray::full(a, 2, l2) && __return == 5 */
{
  if (x != 200) {
    return a[0];
  }
  return a[0] % a[1];
}
