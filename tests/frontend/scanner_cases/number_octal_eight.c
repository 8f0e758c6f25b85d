/* Adds 08, no valid octal, to 0x1e+1, one preprocessing number. */
int a = 08 + 0x1e+1;
