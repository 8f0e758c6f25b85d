/* Follows a valid initializer with a 0x that lacks digits. */
int a = 1;
int b = 0x;
