/* A global constrained differently in the two branches of a disjunction:
   one With variable stands for it in both. */
int level;

int bump(int d)
  /*@ Require (level == 0 && d == 1) || (0 < level && d == -1)
      Ensure 0 <= level */
  ;
