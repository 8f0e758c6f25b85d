/* Declares a union whose int and unsigned members share storage. */
union U { int i; unsigned u; };
