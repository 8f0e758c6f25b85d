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
