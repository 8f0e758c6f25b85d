// expect: failed
/* False twin of vertical_tab_blank: f claims 8. */
#defineA3
int f()
  /*@ Require emp
      Ensure __return == 8 */
{
  intx = A;
  returnx + 4;
}
