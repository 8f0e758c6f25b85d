/* Goals for `tool_strategy match`: the first case of each precondition is the
   source, of each postcondition the target. */

int g;
int h;

void cell(int *p)
  /*@ Require *p == 7
      Ensure exists v, *p == v */;

void globals(int *q)
  /*@ Require g == 3 && *q == 4
      Ensure exists v, h == 5 && g == v */;

void fcell(float *f, int *n, float x)
  /*@ Require *n == 1 && *f == x
      Ensure *f == x */;

void wide(long long *p)
  /*@ Require *p == 7
      Ensure *p == 7 */;
