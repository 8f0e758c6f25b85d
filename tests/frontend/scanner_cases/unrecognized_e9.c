/* Puts an indented non-ASCII letter on the line after a declaration. */
int x;
  é;
