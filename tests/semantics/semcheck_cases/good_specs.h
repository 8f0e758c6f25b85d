/* Function heads with specifications: With variables and type
   parameters, named and derived specifications, array parameters, a
   definition selecting a declared specification by name, and one taking
   the single declared specification as its instance. */
int add(int a, int b)
  /*@ With x y
      Require a == x && b == y
      Ensure __return == x + y */
  ;

int clamp(int v, int hi)
  /*@ low
      Require v < 0
      Ensure __return == 0 */
  /*@ mid <= low
      Require 0 <= v && v <= hi
      Ensure __return == v */
  ;

int clamp(int v, int hi)
  /*@ low */
  /*@ high
      Require hi < v
      Ensure __return == hi */
{
  return v;
}

int add(int a, int b) {
  return a + b;
}

int sum(int *p, int n)
  /*@ Declare (p : (int) [n])
      Require 0 <= n && n < 100
      Ensure 0 <= n */
  ;

int apply(int (*f)(int), int x)
  /*@ Require 0 <= x && (f |= int (int u) Require 0 <= u Ensure 0 <= __return)
      Ensure 0 <= __return */
  ;
