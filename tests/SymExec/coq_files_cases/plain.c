/* Returns zero for every call, with no specification attached to it. */
int zero(void) { return 0; }
