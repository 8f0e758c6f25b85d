/* A union whose int, double and char array members share one storage. */
union U { int i; double d; char buf[4]; };
