// expect: proved
/* A vertical tab and a form feed in code are blanks, as for the compiler:
   also before a directive and inside one. */
#defineA3
int f()
  /*@ Require emp
      Ensure __return == 7 */
{
  intx = A;
  returnx + 4;
}
