// expect: failed
/* False twin of splice_tokens: 10 joined with 1 is 101, not 10 and 1. */
#def\
ine TE\
N 1\
0
int f(int va\
lue)
  /*@ Require value == 1
      Ens\
ure __return == 101 *\
/
{
  int r = TEN;
  r +\
= value;
  ret\
urn r;
}
