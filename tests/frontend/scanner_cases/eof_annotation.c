int x;
/*@ Require
  x > 0
