/* A Given inside a block fixes the existential k as w for the block. After
   the block w is an existential again: a second Given can fix it as z
   (inside the block that Given would not find it). */
void fix(int *p)
  /*@ Require exists k, data_at(p, int, k) && 0 < k && k < 100
      Ensure exists k, data_at(p, int, k) && 1 < k && k <= 100 */
{
  {
    /*@ Given w from k */
    *p = *p + 1;
    /*@ Assert p == p@pre && data_at(p, int, w + 1) && 0 < w && w < 100 */
  }
  /*@ Given z from w */
  /*@ Assert p == p@pre && data_at(p, int, z + 1) && 0 < z && z < 100 */
}

void fix_wrong(int *p)
  /*@ Require exists k, data_at(p, int, k) && 0 < k && k < 100
      Ensure exists k, data_at(p, int, k) && 2 < k && k <= 100 */
{
  {
    /*@ Given w from k */
    *p = *p + 1;
    /*@ Assert p == p@pre && data_at(p, int, w + 1) && 0 < w && w < 100 */
  }
  /*@ Given z from w */
  /*@ Assert p == p@pre && data_at(p, int, z + 1) && 0 < z && z < 100 */
}

/* Leaving the block by break or goto releases the Given the same way. */
void leave_by_break(int *p, int n)
  /*@ Require exists k, data_at(p, int, k) && 0 < k && k < 100 && n == 1
      Ensure exists k, data_at(p, int, k) && 0 < k && k < 100 */
{
  /*@ Assert p == p@pre && n == 1 && exists k, data_at(p, int, k) && 0 < k && k < 100 */
  while (n > 0) {
    /*@ Given w from k */
    break;
  }
  /*@ Given z from w */
}

void leave_by_break_wrong(int *p, int n)
  /*@ Require exists k, data_at(p, int, k) && 0 < k && k < 100 && n == 1
      Ensure exists k, data_at(p, int, k) && 0 < k && k < 50 */
{
  /*@ Assert p == p@pre && n == 1 && exists k, data_at(p, int, k) && 0 < k && k < 100 */
  while (n > 0) {
    /*@ Given w from k */
    break;
  }
  /*@ Given z from w */
}

void leave_by_goto(int *p)
  /*@ Require exists k, data_at(p, int, k) && 0 < k && k < 100
      Ensure exists k, data_at(p, int, k) && 0 < k && k < 100 */
{
  {
    /*@ Given w from k */
    goto out;
  }
out:
  /*@ Given z from w */
  return;
}

void leave_by_goto_wrong(int *p)
  /*@ Require exists k, data_at(p, int, k) && 0 < k && k < 100
      Ensure exists k, data_at(p, int, k) && 0 < k && k < 50 */
{
  {
    /*@ Given w from k */
    goto out;
  }
out:
  /*@ Given z from w */
  return;
}

/* Last, it stops the run: inside the block w is given, not existential. */
void still_given(int *p)
  /*@ Require exists k, data_at(p, int, k) && 0 < k && k < 100
      Ensure exists k, data_at(p, int, k) && 1 < k && k <= 100 */
{
  {
    /*@ Given w from k */
    *p = *p + 1;
    /*@ Assert p == p@pre && data_at(p, int, w + 1) && 0 < w && w < 100 */
    /*@ Given z from w */
  }
}
