/* A two-dimensional array field, two rows of three ints each. */
struct M { int m[2][3]; };
