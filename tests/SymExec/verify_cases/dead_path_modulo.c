// expect: unproved
// args: --arch 64 --endian little
/* x ^ 65534 is 65334 or 65335 for the allowed x, never 65535, so the path
   that takes a[0] % a[1] with a[1] == 0 cannot be taken; the division by
   zero met while checking its return leaves the obligation unproved. */
int f(int x, short *a)
  /*@ With l
      Require 200 <= x && x <= 201 && ShortArray::full(a, 2, l) && l[0] == 5 && l[1] == 0
      Ensure exists l2, ShortArray::full(a, 2, l2) && __return == 5 */
{
  if (65535 != (x ^ 65534)) {
    return a[0];
  }
  return a[0] % a[1];
}
