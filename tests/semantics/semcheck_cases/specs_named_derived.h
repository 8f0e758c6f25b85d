/* Named specifications, one derived from another. */
int step(int v, int hi)
  /*@ inside
      Require 0 <= v && v < hi
      Ensure v < __return && __return <= hi */
  /*@ below <= inside
      Require 0 <= v && v < hi
      Ensure __return <= hi */
  ;
