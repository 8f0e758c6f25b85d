// expect: proved
/* Every line ends with a lone carriage return. */
#define V 3#ifndef V#define V 1#endifint f(int x)  /*@ Require x == 1      Ensure __return == 4 */{  // x = 7;  return x + V;}