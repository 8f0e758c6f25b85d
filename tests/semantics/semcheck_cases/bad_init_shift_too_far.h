/* The shift count 40 is beyond the width of a 32-bit int. */
int g = 1 << 40;
