int id(int x)
  /*@ exact
      Require 0 <= x
      Ensure __return == x */
  /*@ lower <= nowhere
      Require 0 <= x
      Ensure 0 <= __return */
  ;
