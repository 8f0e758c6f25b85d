// expect: failed
/* False twin of line_end_cr_only. */
#define V 3#ifndef V#define V 1#endifint f(int x)  /*@ Require x == 1      Ensure __return == 3 */{  // x = 7;  return x + V;}