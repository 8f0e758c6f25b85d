/* A record used by value under logical paths: the heap-model file is
   imported from the Coq path, and the Lean modules sit under theirs. */
struct pair {
  int a;
  int b;
};

int sum(struct pair p)
  /*@ Require 0 <= p.a && p.a < 100 && 0 <= p.b && p.b < 100
      Ensure __return == p.a + p.b */
{
  return p.a + p.b;
}

int sum_wrong(struct pair p)
  /*@ Require 0 <= p.a && p.a < 100 && 0 <= p.b && p.b < 100
      Ensure __return == p.a */
{
  return p.a + p.b;
}
