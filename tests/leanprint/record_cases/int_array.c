/* A struct whose only field is an array of four ints. */
struct S { int a[4]; };
