/*
 * Closes a conditional group although no #if has opened one.
 */
#endif
int x;
