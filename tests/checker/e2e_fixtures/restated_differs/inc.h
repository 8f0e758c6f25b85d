/* The contract of inc, declared for its callers. */
int inc(int x) /*@ Require 0 <= x && x < 100 Ensure __return == x + 1 */ ;
