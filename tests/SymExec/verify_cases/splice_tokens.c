// expect: proved
/* Joins inside a directive name, names, a number, a compound operator,
   an annotation keyword and the annotation's end: r is 11. */
#def\
ine TE\
N 1\
0
int f(int va\
lue)
  /*@ Require value == 1
      Ens\
ure __return == 1\
1 *\
/
{
  int r = TEN;
  r +\
= value;
  ret\
urn r;
}
