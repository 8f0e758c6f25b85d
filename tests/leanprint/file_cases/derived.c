int clamp(int x, int lo, int hi)
  /*@ exact
      Require lo <= hi
      Ensure lo <= __return && __return <= hi */
  /*@ lower <= exact
      Require lo <= hi
      Ensure lo <= __return */
  ;

void touch(int *p)
  /*@ base
      With v
      Require data_at(p, v)
      Ensure data_at(p, v + 1) */
  /*@ weak <= base
      With v
      Require data_at(p, v) && v >= 0
      Ensure exists w, data_at(p, w) */
  ;
