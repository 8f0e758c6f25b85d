/* An array object gets neither a bound nor an initializer to supply one. */
int a[];
