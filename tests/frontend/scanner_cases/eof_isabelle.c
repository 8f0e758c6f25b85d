int x;
/*@ Import Isabelle Main
  more