/* Uses \q, an escape sequence that standard C does not define. */
s = "ok\q";
